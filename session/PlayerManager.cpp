#include "session/PlayerManager.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "progression/AchievementManager.h"
#include "progression/PlayerData.h"
#include "session/MatchHud.h"
#include "session/MatchPorts.h"
#include "session/NetworkManager.h"

namespace doz {

namespace {

// Class-wide state of one client: it outlives the scene's manager.
struct RosterShared {
  PlayerId dovedozozPlayerId = 0;
  Event<PlayerId> dovedozozSet;
};

RosterShared& Shared(App& app) { return app.Services().GetOrEmplace<RosterShared>(); }

}  // namespace

PlayerManager* PlayerManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<PlayerManager>() : nullptr;
}

PlayerId PlayerManager::DovedozozPlayerId() { return Shared(App::Current()).dovedozozPlayerId; }
Event<PlayerId>& PlayerManager::DovedozozSetEvent() { return Shared(App::Current()).dovedozozSet; }

void PlayerManager::Awake() {
  app().SetInstance<PlayerManager>(this);
  _view = GetComponent<net::ReplicatedView>();
  if (!_view) {
    app().Log().Error("PlayerManager on {} has no replicated view: the Dozivaduv cannot be announced",
                      gameObject().name());
    return;
  }
  _view->On<int32_t>("RpcSetDovedozoz", [this](int32_t id) {
    // Only the master chooses; the server's stamp says who sent it.
    auto& service = net::RoomService::Of(app());
    if (service.InRoom() && service.CurrentSender() != service.Client().MasterId()) {
      app().Log().Error("\"RpcSetDovedozoz\" from player {} refused: only the master chooses the Dozivaduv",
                        service.CurrentSender());
      return;
    }
    RpcSetDovedozoz(id);
  });
  const MatchTuning& tuning = MatchTuning::Of(app());
  points = tuning.points;
  _doubleRewardMulti = tuning.doubleRewardMulti;
  RegisterWireTypes(net::RoomService::Of(app()).Types());
  _view->On<int32_t>("RpcPlayerKilled", [this](int32_t killed) {
    auto& service = net::RoomService::Of(app());
    // Only the killed player's own client announces his death.
    if (service.InRoom() && killed != service.CurrentSender()) {
      app().Log().Error("\"RpcPlayerKilled\" for player {} from player {} refused: a player reports only his own death",
                        killed, service.CurrentSender());
      return;
    }
    RpcPlayerKilled(killed);
  });
  _view->On<>("RpcDovedozozWin", [this] {
    auto& service = net::RoomService::Of(app());
    if (service.InRoom() && service.CurrentSender() != service.Client().MasterId()) {
      app().Log().Error("\"RpcDovedozozWin\" from player {} refused: only the master decides the outcome",
                        service.CurrentSender());
      return;
    }
    RpcDovedozozWin();
  });
  _view->On<PlayerLeaderboardInfo>("RpcReceiveFinalScore",
                                   [this](PlayerLeaderboardInfo line) { RpcReceiveFinalScore(line); });
  _view->On<>("RpcItemSetNotification",
              [this] { MatchHud::Of(app()).Notice(HudNoticeKind::ItemSet, 0, std::string()); });
  _view->On<>("RpcOnZombieKilled", [this] {
    if (!FromMaster("RpcOnZombieKilled")) return;
    ++_zombieKilled;
    if (AchievementManager* a = app().GetInstance<AchievementManager>())
      a->HandleAchievementAction(AchievementType::ZOMBIE_KILLS);
    AfterScoring(points.zombieKill);
  });
  _view->On<>("RpcOnDovedozozHit", [this] {
    if (!FromMaster("RpcOnDovedozozHit")) return;
    ++_dovedozozHits;
    AfterScoring(points.dovedozozHit);
  });
}

bool PlayerManager::FromMaster(const char* method) const {
  auto& service = net::RoomService::Of(app());
  if (!service.InRoom() || service.CurrentSender() == service.Client().MasterId()) return true;
  app().Log().Error("\"{}\" from player {} refused: only the master credits points", method, service.CurrentSender());
  return false;
}

void PlayerManager::Start() {
  auto& service = net::RoomService::Of(app());
  if (service.InRoom()) service.Client().SetLocalProperties({{"score", rooms::Value(int32_t{0})}});
  _playersFinalScore.clear();
  _subscriptions.push_back(service.playerLeft.Subscribe([this](const rooms::PlayerRecord& p) {
    OnPlayerLeave(NetPlayer{p.id, p.nickname, p.properties, false});
  }));
  // A win the old master counted but left unannounced is announced here.
  _subscriptions.push_back(service.masterSwitched.Subscribe([this](PlayerId) { MasterDecideKills(); }));
  _subscriptions.push_back(service.playerPropertiesChanged.Subscribe(
      [this](const rooms::PlayerRecord&, const rooms::PropertyTable&) { RefreshPlayerList(); }));
  RefreshPlayerList();
}

void PlayerManager::OnDestroy() {
  _subscriptions.clear();
  app().ClearInstance<PlayerManager>(this);
}

bool PlayerManager::IsDovedozoz() const {
  return Shared(app()).dovedozozPlayerId == net::RoomService::Of(app()).LocalPlayerId();
}

void PlayerManager::MasterChooseDovedozoz() {
  NetworkManager* network = NetworkManager::Instance();
  if (!network) {
    app().Log().Error("MasterChooseDovedozoz: no NetworkManager in this client");
    return;
  }
  if (!network->IsMaster()) return;
  PlayerId choice = network->LocalPlayerId();
  int32_t best = 0;
  for (const NetPlayer& player : network->Players()) {
    int32_t value = player.GetInt(NetworkManager::DovedozozPropertyName).value_or(0);
    if (value > best) {
      best = value;
      choice = player.ActorNumber;
    }
  }
  MasterSetDovedozoz(choice);
}

void PlayerManager::MasterSetDovedozoz(PlayerId id) {
  NetworkManager* network = NetworkManager::Instance();
  if ((network && !network->IsMaster()) || !_view) return;
  // Relayed by the server, so the master handles it in the same order as everybody.
  _view->Command("RpcSetDovedozoz", net::RpcTarget::AllViaServer, id);
}

void PlayerManager::RpcSetDovedozoz(PlayerId id) {
  Shared(app()).dovedozozPlayerId = id;
  if (id == net::RoomService::Of(app()).LocalPlayerId()) PlayerData::SetDovedozozChance(0);
  DovedozozSetEvent().Raise(id);
  MatchHud::Of(app()).dovedozozControls = IsDovedozoz();
  RefreshPlayerList();
}

GameObject* PlayerManager::CreatePlayer(const Transform& spawnPoint) {
  GameObject* go =
      net::RoomService::Of(app()).Instantiate(playerTemplate, spawnPoint.position(), spawnPoint.rotation());
  if (go)
    if (IMatchController* match = MatchController::Find(app())) match->SetPlayer(*go);
  return go;
}

GameObject* PlayerManager::CreateDovedozoz(Vec3 position) {
  GameObject* go = net::RoomService::Of(app()).Instantiate(dovedozozTemplate, position, Quat(1, 0, 0, 0));
  if (go)
    if (IMatchController* match = MatchController::Find(app())) match->SetDovedozoz(*go);
  return go;
}

// ---------------------------------------------------------------- scoring

int32_t PlayerManager::Score() const {
  return _itemsSet * points.itemSet + _zombieKilled * points.zombieKill + _dovedozozHits * points.dovedozozHit +
         _allyReleased * points.allyReleased + (_isGetLift ? points.getLift : 0);
}

int32_t PlayerManager::DovedozozScore() const {
  return DovedozozKills * points.playerKilled + (IsDovedozozWin ? points.dovedozozWin : 0);
}

int32_t PlayerManager::MoneyReward() const {
  int32_t p = IsDovedozoz() ? DovedozozScore() : Score();
  return p / 2;
}

void PlayerManager::AfterScoring(int32_t pointsShown) {
  auto& service = net::RoomService::Of(app());
  if (service.InRoom()) service.Client().SetLocalProperties({{"score", rooms::Value(Score())}});
  MatchHud::Of(app()).Notice(HudNoticeKind::Score, pointsShown);
  ScoresChanged.Raise();
}

void PlayerManager::OnItemSet() {
  ++_itemsSet;
  if (AchievementManager* a = app().GetInstance<AchievementManager>())
    a->HandleAchievementAction(AchievementType::LIFT_PARTS);
  if (_view) _view->Command("RpcItemSetNotification", net::RpcTarget::All);
  AfterScoring(points.itemSet);
}

void PlayerManager::OnAllyReleased() {
  ++_allyReleased;
  AfterScoring(points.allyReleased);
}

void PlayerManager::OnGetLift() {
  if (_isGetLift) return;
  _isGetLift = true;
  AfterScoring(points.getLift);
}

void PlayerManager::OnMasterZombieKilled(PlayerId playerId) {
  auto& service = net::RoomService::Of(app());
  if (!service.CountsAsMaster() || !_view) return;
  if (!service.InRoom()) {
    _view->Receive("RpcOnZombieKilled", kNoPlayer, {});
    return;
  }
  if (!service.Client().FindPlayer(playerId)) return;
  _view->RPCTo(playerId, "RpcOnZombieKilled");
}

void PlayerManager::OnMasterDovedozozHit(PlayerId playerId) {
  auto& service = net::RoomService::Of(app());
  if (!service.CountsAsMaster() || !_view) return;
  if (!service.InRoom()) {
    _view->Receive("RpcOnDovedozozHit", kNoPlayer, {});
    return;
  }
  if (!service.Client().FindPlayer(playerId)) return;
  _view->RPCTo(playerId, "RpcOnDovedozozHit");
}

// ---------------------------------------------------------------- the live list

std::vector<NetPlayer> PlayerManager::AlivePlayers() const {
  std::vector<NetPlayer> out;
  auto& client = net::RoomService::Of(app()).Client();
  if (!client.InRoom()) return out;
  PlayerId dovedozoz = Shared(app()).dovedozozPlayerId;
  for (const auto& p : client.Players())
    if (p.id != dovedozoz) out.push_back(NetPlayer{p.id, p.nickname, p.properties, p.id == client.LocalPlayerId()});
  return out;
}

void PlayerManager::RefreshPlayerList() {
  _playerList.clear();
  if (!IsDovedozoz())
    for (NetPlayer& p : AlivePlayers()) {
      int32_t score = p.GetInt("score").value_or(0);
      _playerList.push_back(PlayerListInfo{std::move(p), score});
    }
  std::stable_sort(_playerList.begin(), _playerList.end(),
                   [](const PlayerListInfo& a, const PlayerListInfo& b) { return a.Score > b.Score; });
  ScoresChanged.Raise();
}

bool PlayerManager::IsMatchOver() const {
  IMatchController* match = MatchController::Find(app());
  return IsDovedozozWin || (match && match->IsPlayersWin());
}

// ---------------------------------------------------------------- the Dozivaduv's kills and victory

void PlayerManager::OnKilledByDovedozoz() {
  if (!_view) return;
  _view->Command("RpcPlayerKilled", net::RpcTarget::All, net::RoomService::Of(app()).LocalPlayerId());
}

void PlayerManager::RpcPlayerKilled(PlayerId killed) {
  if (IsMatchOver()) return;
  if (DovedozozKills < DovedozozKillsRequired) ++DovedozozKills;
  ScoresChanged.Raise();
  auto& client = net::RoomService::Of(app()).Client();
  // With no human left there is nobody to disagree: the Dozivaduv's client decides.
  if (IsDovedozoz() && AlivePlayers().empty())
    DovedozozWins(false);
  else
    MasterDecideKills();
  // A killed player who has already left has no nickname to show.
  const rooms::PlayerRecord* victim = client.InRoom() ? client.FindPlayer(killed) : nullptr;
  MatchHud::Of(app()).Notice(HudNoticeKind::Kill, 0, victim ? victim->nickname : std::string("?"));
}

void PlayerManager::MasterDecideKills() {
  // The kill and the lift's end come from different clients and may arrive in
  // either order; the master's order is the one everybody follows.
  if (!net::RoomService::Of(app()).CountsAsMaster() || IsMatchOver() || _winSent) return;
  if (DovedozozKills < DovedozozKillsRequired || !_view) return;
  _winSent = true;
  _view->Command("RpcDovedozozWin", net::RpcTarget::All);
}

void PlayerManager::RpcDovedozozWin() {
  if (IsMatchOver()) return;
  DovedozozKills = std::max(DovedozozKills, DovedozozKillsRequired);
  if (IsDovedozoz()) {
    DovedozozWins(false);
    return;
  }
  IsDovedozozWin = true;
  ScoresChanged.Raise();
  CmdReportFinalScore();
  OnPlayerLoose();
}

void PlayerManager::DovedozozWins(bool noPlayersLeft) {
  if (IsDovedozozWin) return;
  IsDovedozozWin = true;
  MatchHud& hud = MatchHud::Of(app());
  if (noPlayersLeft)
    hud.noPlayersLeftPanel = true;
  else
    hud.dovedozozGameOver = true;
  ScoresChanged.Raise();
  MatchEnded.Raise();
}

void PlayerManager::OnPlayerLoose() {
  if (IMatchController* match = MatchController::Find(app())) match->EnablePlayerControls(false);
  StartRoutine(ShowLeftLater());
}

Routine PlayerManager::ShowLeftLater() {
  co_await Wait(LooseDelay);
  MatchHud::Of(app()).gameOver = GameOverVariant::Left;
  MatchEnded.Raise();
}

void PlayerManager::OnPlayerLeave(const NetPlayer&) {
  if (IsMatchOver()) return;
  RefreshPlayerList();
  if (IsDovedozoz() && AlivePlayers().empty()) DovedozozWins(true);
}

// ---------------------------------------------------------------- final scores

bool PlayerManager::AddFinalScore(const PlayerLeaderboardInfo& line) {
  for (const auto& l : _playersFinalScore)
    if (l.PlayerId == line.PlayerId) return false;
  _playersFinalScore.push_back(line);
  return true;
}

void PlayerManager::CmdReportFinalScore() {
  if (IsDovedozoz() || _finalScoreSent) return;
  _finalScoreSent = true;
  PlayerLeaderboardInfo line{.PlayerId = net::RoomService::Of(app()).LocalPlayerId(),
                             .ItemsSet = _itemsSet,
                             .ZombieKilled = _zombieKilled,
                             .AllyReleased = _allyReleased,
                             .DovedozozHit = _dovedozozHits,
                             .Score = Score(),
                             .IsGetLift = _isGetLift};
  AddFinalScore(line);
  if (_view) _view->RPC("RpcReceiveFinalScore", net::RpcTarget::Others, line);
  ScoresChanged.Raise();
}

void PlayerManager::RpcReceiveFinalScore(const PlayerLeaderboardInfo& line) {
  auto& service = net::RoomService::Of(app());
  PlayerId sender = service.CurrentSender();
  // A line speaks for its sender only, and the Dozivaduv has none.
  if (service.InRoom() &&
      (line.PlayerId != sender || !service.Client().FindPlayer(sender) || sender == Shared(app()).dovedozozPlayerId)) {
    app().Log().Error("Final score line for player {} from player {} refused: not that participant's own line",
                      line.PlayerId, sender);
    return;
  }
  if (AddFinalScore(line)) ScoresChanged.Raise();
}

std::vector<PlayerLeaderboardInfo> PlayerManager::GetLeaderboardInfo() const {
  std::vector<PlayerLeaderboardInfo> out = _playersFinalScore;
  std::stable_sort(out.begin(), out.end(),
                   [](const PlayerLeaderboardInfo& a, const PlayerLeaderboardInfo& b) { return a.Score > b.Score; });
  return out;
}

}  // namespace doz
