#include "content/MatchDisplayLink.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/RoomService.h"
#include "engine/physics/Collider.h"
#include "maze/Generator2D.h"
#include "maze/Hallway.h"
#include "maze/MiniMap.h"
#include "maze/Pass.h"
#include "maze/RoomObject.h"
#include "player/CameraController.h"
#include "player/PlayerController.h"
#include "player/PlayerPorts.h"
#include "session/GameController.h"
#include "session/MatchHud.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"
#include "session/TaskManager.h"
#include "ui/AchievementsProgressPanel.h"
#include "ui/FinalLiftPanel.h"
#include "ui/GameMenuPanel.h"
#include "ui/GamePanel.h"
#include "ui/MarkPanel.h"
#include "ui/MatchPorts.h"
#include "ui/PlayersPanel.h"
#include "ui/ScoreNotificationBlock.h"
#include "ui/TaskPanel.h"
#include "ui/TimedPanel.h"
#include "ui/TutorialPanel.h"
#include "ui/UIManager.h"
#include "ui/UiFactory.h"
#include "ui/WorldMarkersController.h"

namespace doz {

namespace {

GamePanel* Game() { return GamePanel::Instance(); }

void ShowPanel(const Ref<Panel>& panel, bool show) {
  if (Panel* p = panel.Get()) show ? p->Show() : p->Hide();
}

// The display's questions, answered by the roster, the controller and the session.
class MatchSession : public IMatchSession {
 public:
  explicit MatchSession(App& app) : _app(app) {}

  PlayerId LocalPlayerId() const override {
    net::RoomService* service = net::RoomService::Find(_app);
    return service ? service->LocalPlayerId() : kNoPlayer;
  }
  std::string NickName(PlayerId player) const override {
    net::RoomService* service = net::RoomService::Find(_app);
    if (!service || !service->Client().InRoom()) return "";
    const rooms::PlayerRecord* p = service->Client().FindPlayer(player);
    return p ? p->nickname : "";
  }
  std::vector<BoardLine> GetLeaderboardInfo() const override {
    std::vector<BoardLine> out;
    if (PlayerManager* roster = Roster())
      for (const PlayerLeaderboardInfo& l : roster->GetLeaderboardInfo())
        out.push_back({l.PlayerId, l.ItemsSet, l.ZombieKilled, l.AllyReleased, l.DovedozozHit, l.Score, l.IsGetLift});
    return out;
  }
  int32_t DovedozozKillsRequired() const override { return PlayerManager::DovedozozKillsRequired; }
  int32_t DovedozozKills() const override { return Roster() ? Roster()->DovedozozKills : 0; }
  int32_t DovedozozScore() const override { return Roster() ? Roster()->DovedozozScore() : 0; }
  bool IsDovedozozWin() const override { return Roster() && Roster()->IsDovedozozWin; }
  RewardAmounts MatchReward() const override {
    PlayerManager* r = Roster();
    if (!r) return {};
    App::CurrentScope scope(_app);
    return {r->MoneyReward(), r->ExpReward(), r->DoubleRewardMulti()};
  }
  void RespawnPlayer(bool lockCage) override {
    App::CurrentScope scope(_app);
    if (GameController* gc = GameController::Instance()) gc->RespawnPlayer(lockCage);
  }
  void ClearLocalMark() override {
    App::CurrentScope scope(_app);
    GameController* gc = GameController::Instance();
    if (PlayerController* pc = gc ? gc->playerController.Get() : nullptr) pc->CmdSetMarked(false);
  }
  void ShowFirstTasks() override {
    App::CurrentScope scope(_app);
    if (TaskManager* tasks = TaskManager::Instance()) tasks->ShowFirstTasks();
  }
  void LeaveRoom() override {
    if (NetworkManager* n = Network()) n->LeaveRoom();
  }

 private:
  NetworkManager* Network() const { return _app.GetInstance<NetworkManager>(); }
  PlayerManager* Roster() const { return _app.GetInstance<PlayerManager>(); }
  App& _app;
};

// The character's display: the game panel, the mini-map and the markers.
class PlayerDisplay : public IPlayerDisplay {
 public:
  explicit PlayerDisplay(App& app) : _app(app) {}

  void UpdatePlayerHealth(float part) override {
    if (GamePanel* g = Panel()) g->UpdatePlayerHealth(part);
  }
  void UpdatePlayerArmor(float part) override {
    if (GamePanel* g = Panel()) g->UpdatePlayerArmor(part);
  }
  void ShowButton(PlayerButton button, bool show) override {
    GamePanel* g = Panel();
    if (!g) return;
    const Ref<GameObject>* target = nullptr;
    switch (button) {
      case PlayerButton::Action: target = &g->actionButton; break;
      case PlayerButton::Drop: target = &g->dropButton; break;
      case PlayerButton::Microphone: target = &g->microphoneButton; break;
      case PlayerButton::Axe: target = &g->axeButton; break;
    }
    if (GameObject* o = target ? target->Get() : nullptr) o->SetActive(show);
  }
  void ShowPanel(PlayerPanel panel, bool show) override {
    GamePanel* g = Panel();
    if (!g) return;
    switch (panel) {
      case PlayerPanel::Respawn: doz::ShowPanel(g->respawnPanel, show); break;
      case PlayerPanel::Cage: doz::ShowPanel(g->cagePanel, show); break;
      case PlayerPanel::LiftPartHint: doz::ShowPanel(Ref<doz::Panel>(g->returnToLiftPanel.Get()), show); break;
      case PlayerPanel::MaskTutorial: doz::ShowPanel(g->maskTutorialPanel, show); break;
    }
  }
  void ShowHealthRestored() override {
    GamePanel* g = Panel();
    if (ScoreNotificationBlock* b = g ? g->scoreNotificationBlock.Get() : nullptr) b->ShowHealthRestoredNotification();
  }
  void ShowDovedozozBars(bool health, bool armor) override {
    if (GamePanel* g = Panel()) g->ShowDovedozozBars(health, armor);
  }
  void UpdatePlayerPosition(Vec3 position, Quat rotation) override {
    if (MiniMap* m = Map()) m->UpdatePlayerPosition(position, rotation);
  }
  void UpdateOtherPlayerPosition(PlayerId player, Vec3 position) override {
    if (MiniMap* m = Map()) m->UpdateOtherPlayerPosition(player, position);
  }
  void ShowPrisonerView(PlayerId player, Vec3 position) override {
    if (MiniMap* m = Map()) m->ShowPrisonerView(player, position);
  }
  void RemovePrisonerView(PlayerId player) override {
    if (MiniMap* m = Map()) m->RemovePrisonerView(player);
  }
  void SetLiftGuide(bool on) override {
    if (MiniMap* m = Map()) m->ShowLiftGuide(on);
  }
  void ShowMarker(Collider& target) override {
    if (WorldMarkersController* w = Markers()) w->ShowMarker(target.gameObject());
  }
  void HideMarker(Collider& target) override {
    if (WorldMarkersController* w = Markers()) w->HideMarker(target.gameObject());
  }

 private:
  GamePanel* Panel() const {
    App::CurrentScope scope(_app);
    return GamePanel::Instance();
  }
  MiniMap* Map() const {
    App::CurrentScope scope(_app);
    UIManager* ui = UIManager::Instance();
    GameObject* go = ui ? ui->miniMap.Get() : nullptr;
    return go ? go->GetComponent<MiniMap>() : nullptr;
  }
  WorldMarkersController* Markers() const {
    App::CurrentScope scope(_app);
    UIManager* ui = UIManager::Instance();
    return ui ? ui->worldMarkers.Get() : nullptr;
  }
  App& _app;
};

}  // namespace

void MatchDisplayLink::Awake() {
  SetMatchSession(app(), std::make_unique<MatchSession>(app()));
  PlayerPorts::Of(app()).display = std::make_unique<PlayerDisplay>(app());
}

void MatchDisplayLink::OnDestroy() {
  _subscriptions.clear();
  PlayerPorts::Of(app()).display.reset();
  MatchPorts::Of(app()).session.reset();
}

MiniMap* MatchDisplayLink::Map() const {
  UIManager* ui = UIManager::Instance();
  GameObject* go = ui ? ui->miniMap.Get() : nullptr;
  return go ? go->GetComponent<MiniMap>() : nullptr;
}

void MatchDisplayLink::Start() {
  App::CurrentScope scope(app());
  if (MiniMap* map = Map())
    map->isLocalDovedozoz = [this] {
      PlayerManager* roster = app().GetInstance<PlayerManager>();
      return roster && roster->IsDovedozoz();
    };
  if (Generator2D* generator = Generator2D::Instance()) {
    _subscriptions.push_back(generator->MazeReadyEvent.Subscribe([this] { BuildMiniMap(); }));
    _subscriptions.push_back(
        generator->RoomVisitedEvent.Subscribe([this](const RoomObject& room) { OnRoomVisited(room); }));
    _subscriptions.push_back(generator->HallwayVisitedEvent.Subscribe([this](const Hallway& hallway) {
      if (MiniMap* map = Map()) map->OnMapObjectVisited(hallway.Position);
    }));
  }
  if (PlayerManager* roster = app().GetInstance<PlayerManager>())
    _subscriptions.push_back(roster->ScoresChanged.Subscribe([this] { RedrawScores(); }));
  if (GameController* gc = GameController::Instance())
    _subscriptions.push_back(gc->KeysChanged.Subscribe([](int32_t keys) {
      if (GamePanel* g = Game()) g->UpdateKeysIndicator(keys);
    }));
  if (TaskManager* tasks = TaskManager::Instance())
    _subscriptions.push_back(tasks->TasksChanged.Subscribe([this] { RedrawTasks(); }));
}

void MatchDisplayLink::BuildMiniMap() {
  App::CurrentScope scope(app());
  Generator2D* generator = Generator2D::Instance();
  MiniMap* map = Map();
  if (!generator || !map || map->IsMapReady) return;
  std::vector<MiniMapRoom> rooms;
  std::vector<RoomObject*> objects = generator->GetRoomObjects();
  for (RoomObject* room : objects) {
    Ref<RoomObject> ref(room);
    rooms.push_back({room->CellLocation(), room->Size(), room->IsVisited, [ref] {
                       if (RoomObject* r = ref.Get()) r->SetRoomVisited();
                     }});
  }
  map->BuildMapImage(generator->GetHallwayPositions(), rooms, generator->MazeSize());
  map->ShowLiftView(generator->LiftPosition());
  // Rooms known before the map (the start room) show their doors now.
  for (RoomObject* room : objects)
    if (room->IsVisited) OnRoomVisited(*room);
}

void MatchDisplayLink::OnRoomVisited(const RoomObject& room) {
  MiniMap* map = Map();
  if (!map || !map->IsMapReady) return;
  map->OnMapObjectVisited(room.CellLocation());
  for (Pass* pass : room.Passes()) {
    if (!pass || !pass->IsUsed) continue;
    // A door in a wall that runs along the grid's y (world z) is drawn upright.
    glm::vec3 forward = pass->transform().forward();
    map->ShowDoorView(pass->transform().position(), std::abs(forward.x) > std::abs(forward.z));
  }
}

void MatchDisplayLink::RedrawScores() {
  GamePanel* g = Game();
  PlayerManager* roster = app().GetInstance<PlayerManager>();
  if (!g || !roster) return;
  if (PlayersPanel* list = g->playersPanel.Get()) {
    std::vector<PlayerListLine> lines;
    for (const PlayerListInfo& info : roster->PlayerList())
      lines.push_back({info.PlayerLink.ActorNumber, info.PlayerLink.NickName, info.Score});
    list->UpdateViews(lines);
  }
  g->UpdateDovedozozScore(roster->DovedozozKills);
}

void MatchDisplayLink::RedrawTasks() {
  UIManager* ui = UIManager::Instance();
  TaskPanel* panel = ui ? ui->taskPanel.Get() : nullptr;
  TaskManager* tasks = TaskManager::Instance();
  if (!panel || !tasks) return;
  panel->Show();
  std::vector<TaskLine> lines;
  for (const Task* task : tasks->ActiveTasks())
    if (task)
      lines.push_back({task->description, task->Icon.rfind("shape:", 0) == 0 ? task->Icon : "shape:box",
                       UiColors::Accent, task->isComplete});
  panel->UpdateTasksItems(lines);
}

void MatchDisplayLink::LateUpdate() {
  App::CurrentScope scope(app());
  DrawHud();
  // The markers measure from the local character and project through the match camera.
  if (UIManager* ui = UIManager::Instance())
    if (WorldMarkersController* markers = ui->worldMarkers.Get()) {
      GameController* gc = GameController::Instance();
      if (PlayerController* pc = gc ? gc->playerController.Get() : nullptr) markers->_localPlayer = &pc->transform();
      if (CameraController* cam = CameraController::Instance()) markers->_projection.camera = cam->cameraTransform;
    }
}

void MatchDisplayLink::DrawHud() {
  GamePanel* g = Game();
  UIManager* ui = UIManager::Instance();
  if (!g || !ui) return;
  MatchHud& hud = MatchHud::Of(app());

  // The mark panel stays up while the local player is marked.
  GameController* gc = GameController::Instance();
  PlayerController* own = gc ? gc->playerController.Get() : nullptr;
  bool marked = own && own->IsMarked();
  if (marked != _marked) {
    _marked = marked;
    ShowPanel(Ref<Panel>(g->markPanel.Get()), marked);
  }

  if (hud.hintShown != _hintShown || (hud.hintShown && ui->interactText && ui->interactText->text() != hud.hint)) {
    _hintShown = hud.hintShown;
    if (hud.hintShown)
      ui->ShowInteractText(hud.hint);
    else
      ui->HideInteractText();
  }
  auto rising = [](bool now, bool& was) {
    bool edge = now && !was;
    was = now;
    return edge;
  };
  if (rising(hud.needKeyPanel, _needKey))
    if (NeedKeyPanel* p = g->needKeyPanel.Get()) p->Show();
  if (hud.cagePanel != _cage) {
    _cage = hud.cagePanel;
    ShowPanel(g->cagePanel, _cage);
  }
  if (rising(hud.tutorialPanel, _tutorial))
    if (TutorialPanel* p = g->tutorialPanel.Get()) p->Show();
  if (rising(hud.liftNotice, _liftNotice)) g->ShowLiftNotification(hud.liftTimer);
  if (hud.liftTimerShown)
    g->UpdateLiftTimer(hud.liftTimer);
  else if (_liftTimerShown)
    g->HideLiftTimer();
  _liftTimerShown = hud.liftTimerShown;
  if (hud.dovedozozControls != _dovedozozControls) {
    _dovedozozControls = hud.dovedozozControls;
    g->SetPlayerUI(_dovedozozControls);
    if (UIManager* u = UIManager::Instance())
      if (TaskPanel* t = u->taskPanel.Get()) t->isDovedozoz = _dovedozozControls;
  }
  if (rising(hud.noPlayersLeftPanel, _noPlayersLeft)) g->ShowDovedozozGameOver(true);
  if (rising(hud.dovedozozGameOver, _dovedozozGameOver)) g->ShowDovedozozGameOver(false);
  if (hud.gameOver && !_gameOverShown) {
    _gameOverShown = true;
    g->ShowGameOverPanel(*hud.gameOver);
  }

  for (const HudNotice& notice : hud.notices) {
    switch (notice.kind) {
      case HudNoticeKind::Score:
        if (ScoreNotificationBlock* b = g->scoreNotificationBlock.Get()) b->ShowNotification(notice.points);
        break;
      case HudNoticeKind::Kill:
        if (NotificationBlock* n = g->dovedozozKillNotification.Get()) n->Show();
        break;
      case HudNoticeKind::ItemSet:
        if (NotificationBlock* n = g->liftPartNotification.Get()) n->Show();
        break;
      case HudNoticeKind::CarryRefused:
        // Somebody else carries it: the hint already says so.
        break;
    }
  }
  hud.notices.clear();
}

}  // namespace doz
