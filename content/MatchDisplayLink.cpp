/*
 * Connects match code to the game's panels in two directions. Three port objects, installed in
 * Awake, take calls from the match and look the panel, map or roster up anew at each call, so a
 * missing one turns the call into a no-op or a neutral answer. Start subscribes to maze, score,
 * role, key and task events, which redraw their part of the display. LateUpdate polls MatchHud
 * instead and compares it with flags remembered from the previous frame, so that panels react to
 * changes. OnDestroy takes the subscriptions and ports down again.
 */
#include "content/MatchDisplayLink.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "dovedozoz/DovedozozPorts.h"
#include "dovedozoz/DovedozozScorePanel.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/net/RoomService.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Widgets.h"
#include "match/GameController.h"
#include "match/MatchEnd.h"
#include "maze/CagePanel.h"
#include "maze/Generator2D.h"
#include "maze/Hallway.h"
#include "maze/MiniMap.h"
#include "maze/Pass.h"
#include "maze/RoomObject.h"
#include "player/CameraController.h"
#include "player/PlayerController.h"
#include "player/PlayerPorts.h"
#include "player/PlayerStates.h"
#include "session/MatchHud.h"
#include "session/MatchWatchers.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"
#include "session/TaskManager.h"
#include "ui/AchievementsProgressPanel.h"
#include "ui/CarryRefusedPanel.h"
#include "ui/CooldownButton.h"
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

// An empty reference is skipped quietly, so callers need not check whether the scene has the
// panel.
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
    // The room is checked before the player lookup; outside a room, or for a player it does not
    // list, the name is empty.
    if (!service || !service->Client().InRoom()) return "";
    const rooms::PlayerRecord* p = service->Client().FindPlayer(player);
    return p ? p->nickname : "";
  }
  std::vector<BoardLine> GetLeaderboardInfo() const override {
    std::vector<BoardLine> out;
    // The braces fill BoardLine by position, so a field added or moved there has to be matched
    // here.
    if (PlayerManager* roster = Roster())
      for (const PlayerLeaderboardInfo& l : roster->GetLeaderboardInfo())
        out.push_back({l.PlayerId, l.ItemsSet, l.ZombieKilled, l.AllyReleased, l.DovedozozHit, l.Score, l.IsGetLift});
    return out;
  }
  int32_t DovedozozKillsRequired() const override { return PlayerManager::DovedozozKillsRequired; }
  int32_t DovedozozKills() const override { return Roster() ? Roster()->DovedozozKills : 0; }
  int32_t DovedozozScore() const override { return Roster() ? Roster()->DovedozozScore() : 0; }
  bool IsDovedozozWin() const override { return Roster() && Roster()->IsDovedozozWin; }
  MatchReward* OpenReward() override {
    // The singletons' Instance() takes no app, so the scope makes this one current for the call,
    // whichever code the port is called from.
    App::CurrentScope scope(_app);
    MatchEnd* end = _app.GetInstance<MatchEnd>();
    return end ? end->OpenReward() : nullptr;
  }
  void RespawnPlayer(bool lockCage) override {
    App::CurrentScope scope(_app);
    if (GameController* gc = GameController::Instance()) gc->RespawnPlayer(lockCage);
  }
  void ClearLocalMark() override {
    App::CurrentScope scope(_app);
    GameController* gc = GameController::Instance();
    // Clears the state only. The mark panel goes down later, when DrawHud sees IsMarked() turn
    // false.
    if (PlayerController* pc = gc ? gc->playerController.Get() : nullptr) pc->States()->CmdSetMarked(false);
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
    // Points at the panel's own reference, so one check below covers both a button without a case
    // and an empty reference.
    const Ref<GameObject>* target = nullptr;
    switch (button) {
      case PlayerButton::Action: target = &g->actionButton; break;
      case PlayerButton::Drop: target = &g->dropButton; break;
      case PlayerButton::Microphone: target = &g->microphoneButton; break;
      case PlayerButton::Axe: target = &g->axeButton; break;
    }
    if (GameObject* o = target ? target->Get() : nullptr) o->SetActive(show);
  }
  // Inside this class the names ShowPanel and Panel mean its own methods, so the free function and
  // the panel type need the doz:: prefix.
  void ShowPanel(PlayerPanel panel, bool show) override {
    GamePanel* g = Panel();
    if (!g) return;
    switch (panel) {
      case PlayerPanel::Respawn: doz::ShowPanel(g->respawnPanel, show); break;
      case PlayerPanel::Cage:
        // With the cage rules in the scene their state draws the panel (CagePanelView).
        if (!_app.GetInstance<CagePanel>()) doz::ShowPanel(g->cagePanel, show);
        break;
      // The field refers to a more specific panel type, so it is wrapped again as the base
      // reference the helper takes.
      case PlayerPanel::LiftPartHint: doz::ShowPanel(Ref<doz::Panel>(g->returnToLiftPanel.Get()), show); break;
      case PlayerPanel::MaskTutorial: doz::ShowPanel(g->maskTutorialPanel, show); break;
      case PlayerPanel::Mark: doz::ShowPanel(Ref<doz::Panel>(g->markPanel.Get()), show); break;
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
  void RemoveOtherPlayerView(PlayerId player) override {
    if (MiniMap* m = Map()) m->RemoveOtherPlayerView(player);
  }
  void UpdateItemPosition(int32_t itemId, Vec3 position) override {
    if (MiniMap* m = Map()) m->UpdateItemPosition(itemId, position);
  }
  void RemoveItemView(int32_t itemId) override {
    if (MiniMap* m = Map()) m->RemoveItemView(itemId);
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
  // Markers are keyed by the collider's game object, so hiding must be given a collider on the
  // same object as showing was.
  void ShowMarker(Collider& target) override {
    if (WorldMarkersController* w = Markers()) w->ShowMarker(target.gameObject());
  }
  void HideMarker(Collider& target) override {
    if (WorldMarkersController* w = Markers()) w->HideMarker(target.gameObject());
  }

 private:
  // Looked up per call rather than stored, so the display can be installed in Awake whether or not
  // the panel exists yet.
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

// The Dozivaduv's bars (every client) and its player's own controls.
class MatchDovedozozDisplay : public IDovedozozDisplay {
 public:
  explicit MatchDovedozozDisplay(App& app) : _app(app) {}

  void UpdateDovedozozHealth(float part) override {
    if (GamePanel* g = Panel()) g->UpdateDovedozozHealth(part);
  }
  void UpdateDovedozozArmor(float part) override {
    // Kept even without a panel, because ShowDovedozozHealthBar decides by it: at 0.4 both bars
    // come back, at 0 just the health bar. It starts at 0, so the armor bar waits for a first
    // armor update.
    _armor = part;
    if (GamePanel* g = Panel()) g->UpdateDovedozozArmor(part);
  }
  void ShowDovedozozHealthBar(bool show) override {
    // A fallen Dozivaduv's bars go together; shown again, the armor bar only while armor is left.
    if (GamePanel* g = Panel()) g->ShowDovedozozBars(show, show && _armor > 0);
  }
  void ShowButton(DovedozozButton button, bool show) override {
    GamePanel* g = Panel();
    if (!g) return;
    // Revive is a plain object without a cooldown, so it is handled before the lookup, which
    // returns null for it.
    if (button == DovedozozButton::Revive) {
      if (GameObject* o = g->reviveButton.Get()) o->SetActive(show);
      return;
    }
    if (CooldownButton* b = Cooldown(*g, button)) b->gameObject().SetActive(show);
  }
  void SetButtonCooldown(DovedozozButton button, float progress) override {
    GamePanel* g = Panel();
    if (CooldownButton* b = g ? Cooldown(*g, button) : nullptr) b->SetProgress(progress);
  }
  void SetHideDelayFill(float fill) override {
    GamePanel* g = Panel();
    if (CooldownButton* b = g ? g->dovedozozHideButton.Get() : nullptr) b->SetDelayFill(fill);
  }
  void ShowCastSlider(bool show) override {
    if (GamePanel* g = Panel()) g->ShowCastSlider(show);
    // The slider going away marks the end of a charge, finished or cancelled, so the key held for
    // it is let go here.
    if (!show) ReleaseHeldCast();
  }
  void SetCastProgress(float progress) override {
    if (GamePanel* g = Panel()) g->SetCastProgress(progress);
  }
  void UpdateAimAttackProgress(float progress) override {
    if (GamePanel* g = Panel()) g->UpdateAimAttackProgress(progress);
  }
  void ShowAim(bool show) override {
    GamePanel* g = Panel();
    if (GameObject* aim = g ? g->aimRect.Get() : nullptr) aim->SetActive(show);
  }
  void SetAim(glm::vec2 canvasPosition, bool locked) override {
    if (GamePanel* g = Panel()) g->SetAim(canvasPosition, locked);
  }
  void SetGhostVision(bool ghost) override {
    if (GamePanel* g = Panel()) g->SetGhostVision(ghost);
  }
  // Gives a zero size when there is no panel or canvas, which a caller must check before dividing
  // by it.
  glm::vec2 CanvasSize() const override {
    GamePanel* g = Panel();
    Canvas* canvas = g ? g->GetComponentInParent<Canvas>() : nullptr;
    return canvas ? canvas->size() : glm::vec2(0);
  }

  // The cast key the on-screen area-attack button holds down while it charges.
  bool holdsCast = false;

 private:
  void ReleaseHeldCast() {
    // Q is released just when the on-screen button is what holds it; a charge started another way
    // leaves the touch key alone. Clearing the flag makes the next tap start a charge instead of
    // cancelling one.
    if (!holdsCast) return;
    holdsCast = false;
    Input::Of(_app).Touch().ReleaseButton(KeyCode::Q);
  }
  static CooldownButton* Cooldown(GamePanel& g, DovedozozButton button) {
    switch (button) {
      case DovedozozButton::Attack: return g.dovedozozAttackButton.Get();
      case DovedozozButton::Aoe: return g.dovedozozAoeButton.Get();
      case DovedozozButton::Hide: return g.dovedozozHideButton.Get();
      case DovedozozButton::Revive: return nullptr;
    }
    return nullptr;
  }
  GamePanel* Panel() const {
    App::CurrentScope scope(_app);
    return GamePanel::Instance();
  }
  App& _app;
  float _armor = 0;
};

void MatchDisplayLink::Awake() {
  SetMatchSession(app(), std::make_unique<MatchSession>(app()));
  PlayerPorts::Of(app()).display = std::make_unique<PlayerDisplay>(app());
  auto dovedozoz = std::make_unique<MatchDovedozozDisplay>(app());
  // Taken before the move, which leaves the local pointer empty. The port owns the display; this
  // pointer merely lets the area-attack button reach holdsCast.
  _dovedozozDisplay = dovedozoz.get();
  DovedozozPorts::Of(app()).display = std::move(dovedozoz);
}

// Subscriptions go first, since their handlers use this component and the displays. The raw
// pointer is cleared along with the object it points to.
void MatchDisplayLink::OnDestroy() {
  _subscriptions.clear();
  PlayerPorts::Of(app()).display.reset();
  DovedozozPorts::Of(app()).display.reset();
  _dovedozozDisplay = nullptr;
  MatchPorts::Of(app()).session.reset();
}

// Unlike PlayerDisplay::Map this opens no scope, so the caller's current app decides which
// UIManager answers.
MiniMap* MatchDisplayLink::Map() const {
  UIManager* ui = UIManager::Instance();
  GameObject* go = ui ? ui->miniMap.Get() : nullptr;
  return go ? go->GetComponent<MiniMap>() : nullptr;
}

void MatchDisplayLink::Start() {
  App::CurrentScope scope(app());
  if (MiniMap* map = Map())
    map->isLocalDovedozoz = [this] {
      // A watcher sees the whole map, as the Dozivaduv does.
      PlayerManager* roster = app().GetInstance<PlayerManager>();
      // Evaluated whenever the map asks, so a role or watcher status settled after Start still
      // counts.
      return (roster && roster->IsDovedozoz()) || MatchWatchers::IsLocalWatcher(app());
    };
  if (Generator2D* generator = Generator2D::Instance()) {
    // The handshake and the building run behind the loading panel.
    if (!generator->IsMazeBuilt())
      if (GamePanel* g = Game()) ShowPanel(g->loadingPanel, true);
    // Subscribed before the second IsMazeBuilt check below, so a maze is caught whether it is
    // finished already or still to come.
    _subscriptions.push_back(generator->MazeReadyEvent.Subscribe([this] {
      if (GamePanel* g = Game()) ShowPanel(g->loadingPanel, false);
      BuildMiniMap();
    }));
    // A late joiner's maze may stand before this starts (its building came with the room's buffered calls).
    if (generator->IsMazeBuilt()) BuildMiniMap();
    _subscriptions.push_back(
        generator->RoomVisitedEvent.Subscribe([this](const RoomObject& room) { OnRoomVisited(room); }));
    _subscriptions.push_back(generator->HallwayVisitedEvent.Subscribe([this](const Hallway& hallway) {
      // A hallway only uncovers its position; doors are drawn from the rooms' side.
      if (MiniMap* map = Map()) map->OnMapObjectVisited(hallway.Position);
    }));
  }
  if (PlayerManager* roster = app().GetInstance<PlayerManager>())
    _subscriptions.push_back(roster->ScoresChanged.Subscribe([this] { RedrawScores(); }));
  // The controls switch the moment the role is known: the Dozivaduv that the
  // master may create in the same frame then finds its own layout in place.
  _subscriptions.push_back(PlayerManager::DovedozozSetEvent().Subscribe([this](PlayerId) {
    // The event belongs to the class, not to a roster object, so it is subscribed even if no
    // roster exists yet. The handler therefore looks the roster up again, and without one falls
    // back to the human controls.
    App::CurrentScope scope(app());
    PlayerManager* roster = app().GetInstance<PlayerManager>();
    SetControls(roster && roster->IsDovedozoz());
  }));
  if (GameController* gc = GameController::Instance())
    _subscriptions.push_back(gc->KeysChanged.Subscribe([](int32_t keys) {
      if (GamePanel* g = Game()) g->UpdateKeysIndicator(keys);
    }));
  if (TaskManager* tasks = TaskManager::Instance())
    _subscriptions.push_back(tasks->TasksChanged.Subscribe([this] { RedrawTasks(); }));
  // Draws the starting count, as ScoresChanged redraws it only once something changes.
  DrawKills();
  BindButtonKeys();
}

void MatchDisplayLink::BindButtonKeys() {
  GamePanel* g = Game();
  // Start calls this once, so the game panel has to exist by then for its buttons to work.
  if (!g) return;
  // The on-screen buttons are the touch layer's keys: a tap presses and lets go;
  // a key the character reads while it is held stays down until the next tap.
  auto tap = [this](KeyCode key) {
    TouchLayer& touch = Input::Of(app()).Touch();
    touch.PressButton(key);
    touch.ReleaseButton(key);
  };
  auto bind = [](GameObject* go, std::function<void()> onClick) {
    if (Button* b = go ? go->GetComponent<Button>() : nullptr) UiFactory::SetOnClick(*b, std::move(onClick));
  };
  auto toggle = [this](KeyCode key) {
    TouchLayer& touch = Input::Of(app()).Touch();
    // No entry for the key counts as not pressed, so the first tap presses it.
    const TouchLayer::Button* held = touch.FindButton(key);
    if (held && held->pressed)
      touch.ReleaseButton(key);
    else
      touch.PressButton(key);
  };
  // The handlers copy tap and toggle, because these locals are gone by the time a button is
  // tapped.
  bind(g->actionButton.Get(), [tap] { tap(KeyCode::E); });
  bind(g->dropButton.Get(), [tap] { tap(KeyCode::Q); });
  bind(g->microphoneButton.Get(), [toggle] { toggle(KeyCode::T); });
  bind(g->axeButton.Get(), [toggle] { toggle(KeyCode::Space); });
  bind(g->reviveButton.Get(), [tap] { tap(KeyCode::R); });
  // Turns an empty reference into a null object, which bind skips.
  auto cooldown = [](const Ref<CooldownButton>& b) { return b ? &b->gameObject() : nullptr; };
  // E and Q each serve two buttons: action and attack, drop and area attack. SetControls picks the
  // layout for the role.
  bind(cooldown(g->dovedozozAttackButton), [tap] { tap(KeyCode::E); });
  bind(cooldown(g->dovedozozHideButton), [tap] { tap(KeyCode::G); });
  // The area attack charges while its key is held: the first tap starts the
  // charge, a second one cancels it, and the charge's end lets the key go.
  bind(cooldown(g->dovedozozAoeButton), [this] {
    MatchDovedozozDisplay* display = _dovedozozDisplay;
    if (!display) return;
    TouchLayer& touch = Input::Of(app()).Touch();
    // The flag lives on the display because the end of a charge must reset it too. Tap one sets it
    // and presses Q, tap two clears it and releases Q; if the charge ended in between, tap two
    // presses again.
    display->holdsCast = !display->holdsCast;
    if (display->holdsCast)
      touch.PressButton(KeyCode::Q);
    else
      touch.ReleaseButton(KeyCode::Q);
  });
}

void MatchDisplayLink::BuildMiniMap() {
  App::CurrentScope scope(app());
  Generator2D* generator = Generator2D::Instance();
  MiniMap* map = Map();
  // Both the ready event and Start may lead here; once the map is ready a further call does
  // nothing.
  if (!generator || !map || map->IsMapReady) return;
  std::vector<MiniMapRoom> rooms;
  std::vector<RoomObject*> objects = generator->GetRoomObjects();
  for (RoomObject* room : objects) {
    // The map keeps this callback, so it holds a reference that can turn out empty rather than a
    // bare pointer to a room that may be gone.
    Ref<RoomObject> ref(room);
    rooms.push_back({room->CellLocation(), room->Size(), room->IsVisited, [ref] {
                       if (RoomObject* r = ref.Get()) r->SetRoomVisited();
                     }});
  }
  // The image comes first: OnRoomVisited draws nothing until the map is ready, so the door pass at
  // the end depends on this call.
  map->BuildMapImage(generator->GetHallwayPositions(), rooms, generator->MazeSize());
  map->ShowLiftView(generator->LiftPosition());
  // Rooms known before the map (the start room) show their doors now.
  for (RoomObject* room : objects)
    if (room->IsVisited) OnRoomVisited(*room);
}

void MatchDisplayLink::OnRoomVisited(const RoomObject& room) {
  MiniMap* map = Map();
  // A visit that arrives before the map is dropped here and made up for by the last loop of
  // BuildMiniMap, which goes by IsVisited.
  if (!map || !map->IsMapReady) return;
  map->OnMapObjectVisited(room.CellLocation());
  for (Pass* pass : room.Passes()) {
    if (!pass || !pass->IsUsed) continue;
    // A door in a wall that runs along the grid's y (world z) is drawn upright.
    glm::vec3 forward = pass->transform().forward();
    // Absolute values make both facings of a door equal: a forward of (1, 0, 0) or (-1, 0, 0)
    // gives upright, (0, 0, 1) does not.
    map->ShowDoorView(pass->transform().position(), std::abs(forward.x) > std::abs(forward.z));
  }
}

void MatchDisplayLink::RedrawScores() {
  GamePanel* g = Game();
  PlayerManager* roster = app().GetInstance<PlayerManager>();
  // The role of each check differs later: a missing players panel skips just the list, while the
  // kill count below is still drawn.
  if (!g || !roster) return;
  if (PlayersPanel* list = g->playersPanel.Get()) {
    // The list is rebuilt whole from the roster, so players who left drop out without separate
    // bookkeeping. The reconnecting mark is read at the same moment.
    std::vector<PlayerListLine> lines;
    net::RoomService& service = net::RoomService::Of(app());
    for (const PlayerListInfo& info : roster->PlayerList())
      lines.push_back({info.PlayerLink.ActorNumber, info.PlayerLink.NickName, info.Score,
                       service.IsReconnecting(info.PlayerLink.ActorNumber)});
    list->UpdateViews(lines);
  }
  DrawKills();
}

void MatchDisplayLink::DrawKills() {
  GamePanel* g = Game();
  PlayerManager* roster = app().GetInstance<PlayerManager>();
  GameObject* panel = g ? g->dovedozozScorePanel.Get() : nullptr;
  // Also called from Start, where the roster may be missing; the count is then shown as 0.
  if (DovedozozScorePanel* kills = panel ? panel->GetComponent<DovedozozScorePanel>() : nullptr)
    kills->UpdateView(roster ? roster->DovedozozKills : 0);
}

void MatchDisplayLink::RedrawTasks() {
  UIManager* ui = UIManager::Instance();
  TaskPanel* panel = ui ? ui->taskPanel.Get() : nullptr;
  TaskManager* tasks = TaskManager::Instance();
  if (!panel || !tasks) return;
  panel->Show();
  std::vector<TaskLine> lines;
  // Null tasks are skipped. The rfind at position 0 is a starts-with test: an icon "shape:key" is
  // kept, while "key" is replaced by "shape:box".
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
      // Set again each frame, because the character and the camera can appear long after Start.
      if (PlayerController* pc = gc ? gc->playerController.Get() : nullptr) markers->_localPlayer = &pc->transform();
      if (CameraController* cam = CameraController::Instance()) markers->_projection.camera = cam->cameraTransform;
    }
}

std::string MatchDisplayLink::CarrierName(const std::string& playerId) const {
  // The rules name the carrier by his player id; a text that is none names nobody.
  int32_t id = kNoPlayer;
  auto [end, error] = std::from_chars(playerId.data(), playerId.data() + playerId.size(), id);
  // Both checks are needed: "12" gives 12, but "12a" also parses as 12 and is caught because the
  // end stops at the "a". Empty text and numbers too large for 32 bits come back as errors.
  if (error != std::errc() || end != playerId.data() + playerId.size()) return "";
  IMatchSession* session = MatchPorts::Session(app());
  return session ? session->NickName(id) : "";
}

void MatchDisplayLink::SetControls(bool dovedozoz) {
  // Empty until a role is first applied. DrawHud compares the rules' flag with it: an empty value
  // and a false flag change nothing, while a true flag, or a false one after a role was applied,
  // calls this method again.
  _dovedozozControls = dovedozoz;
  if (GamePanel* g = Game()) g->SetPlayerUI(dovedozoz);
  UIManager* ui = UIManager::Instance();
  if (TaskPanel* t = ui ? ui->taskPanel.Get() : nullptr) t->SetDovedozoz(dovedozoz);
}

void MatchDisplayLink::DrawHud() {
  GamePanel* g = Game();
  UIManager* ui = UIManager::Instance();
  // Leaving here touches neither the remembered flags nor the notices, so what the rules have
  // queued waits for a frame in which the display exists.
  if (!g || !ui) return;
  MatchHud& hud = MatchHud::Of(app());

  // The mark panel stays up while the local player is marked.
  GameController* gc = GameController::Instance();
  PlayerController* own = gc ? gc->playerController.Get() : nullptr;
  bool marked = own && own->IsMarked();
  // Acts on a change alone, so the panel is not shown anew in each frame of a lasting mark.
  if (marked != _marked) {
    _marked = marked;
    ShowPanel(Ref<Panel>(g->markPanel.Get()), marked);
  }

  // The second half catches a hint whose text changes while it stays up, which the flag by itself
  // would miss.
  if (hud.hintShown != _hintShown || (hud.hintShown && ui->interactText && ui->interactText->text() != hud.hint)) {
    _hintShown = hud.hintShown;
    if (hud.hintShown)
      ui->ShowInteractText(hud.hint);
    else
      ui->HideInteractText();
  }
  // True just in the frame a flag goes up: false, true, true, false, true fires on the second and
  // the fifth. The memory is updated by the call itself, so it must run each frame, even when the
  // panel is missing.
  auto rising = [](bool now, bool& was) {
    bool edge = now && !was;
    was = now;
    return edge;
  };
  if (rising(hud.needKeyPanel, _needKey))
    if (NeedKeyPanel* p = g->needKeyPanel.Get()) p->Show();
  // Follows the flag both up and down, unlike the panels opened on a rising flag. The value is
  // remembered even when a CagePanel does the drawing.
  if (hud.cagePanel != _cage) {
    _cage = hud.cagePanel;
    if (!app().GetInstance<CagePanel>()) ShowPanel(g->cagePanel, _cage);
  }
  if (rising(hud.tutorialPanel, _tutorial))
    if (TutorialPanel* p = g->tutorialPanel.Get()) p->Show();
  if (rising(hud.liftNotice, _liftNotice)) g->ShowLiftNotification(hud.liftTimer);
  if (hud.liftTimerShown)
    g->UpdateLiftTimer(hud.liftTimer);
  else if (_liftTimerShown)
    g->HideLiftTimer();
  // Stored after the test above, which needs the previous frame's value to hide the timer once
  // when it ends.
  _liftTimerShown = hud.liftTimerShown;
  // The role's controls come with the role (DovedozozSetEvent); the rules' flag
  // catches a role set before this display listened.
  if (_dovedozozControls != hud.dovedozozControls && (hud.dovedozozControls || _dovedozozControls))
    SetControls(hud.dovedozozControls);
  // The argument tells the two endings apart: true when no players are left, false for the other
  // one.
  if (rising(hud.noPlayersLeftPanel, _noPlayersLeft)) g->ShowDovedozozGameOver(true);
  if (rising(hud.dovedozozGameOver, _dovedozozGameOver)) g->ShowDovedozozGameOver(false);
  // This latch is not reset here, so the result panel opens once and later changes to gameOver do
  // not reopen it.
  if (hud.gameOver && !_gameOverShown) {
    _gameOverShown = true;
    g->ShowGameOverPanel(*hud.gameOver);
  }

  // Notices are a queue rather than flags, so two scores in one frame give two notifications, in
  // order.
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
        // For this kind the text holds the carrier's player id, not a message; an id that cannot
        // be resolved gives an empty name.
        if (CarryRefusedPanel* p = g->carryRefusedPanel.Get()) p->ShowFor(CarrierName(notice.text));
        break;
    }
  }
  // Emptied after the loop so that a notice is not repeated next frame. One whose block is missing
  // is dropped as well.
  hud.notices.clear();
}

}  // namespace doz
