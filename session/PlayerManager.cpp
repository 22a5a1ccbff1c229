/*
 * Picks the Dozivaduv, spawns the characters, counts this client's scoring and settles the
 * Dozivaduv's victory and the final score table. The master's decisions and other players' reports
 * arrive as RPCs on the replicated view, and the handlers registered in Awake refuse senders or
 * claims that do not fit what this client has seen. A kill is counted on each client that accepts
 * it, the master then announces the win, and a human's client answers with its score line, once.
 * During the match the score travels as the player property "score", from which the live list is
 * built.
 */
#include "session/PlayerManager.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/net/Watchers.h"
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
  std::unique_ptr<IDeathWitness> witness;
};

RosterShared& Shared(App& app) { return app.Services().GetOrEmplace<RosterShared>(); }

}  // namespace

void PlayerManager::SetDeathWitness(App& app, std::unique_ptr<IDeathWitness> witness) {
  // The shared state owns the witness, and a new one replaces the old. With none set, the
  // RpcPlayerKilled handler knows of no death and refuses each report.
  Shared(app).witness = std::move(witness);
}

PlayerManager* PlayerManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<PlayerManager>() : nullptr;
}

PlayerId PlayerManager::DovedozozPlayerId() { return Shared(App::Current()).dovedozozPlayerId; }
Event<PlayerId>& PlayerManager::DovedozozSetEvent() { return Shared(App::Current()).dovedozozSet; }

SpawnRule PlayerManager::DovedozozSpawnRule(std::string templateName) {
  return SpawnRule::PlayerOnce(
      [templateName](App& app, PlayerId player) {
        PlayerId chosen = Shared(app).dovedozozPlayerId;
        // Once a choice is known, only that player's spawn passes: with player 3 chosen, a
        // Dozivaduv for player 2 is refused.
        if (chosen > 0) return player == chosen;  // ids start at 1: 0 is nobody yet
        // A late joiner never hears the choice: it takes the one Dozivaduv of
        // the room. Elsewhere the choice comes first; one made before it is
        // taken away when it comes (RpcSetDovedozoz).
        for (net::ReplicatedView* v : net::RoomService::Of(app).Views())
          if (v->Instantiation().templateName == templateName) return false;
        return true;
      },
      "the roster did not choose that player for the Dozivaduv");
}

void PlayerManager::Awake() {
  app().SetInstance<PlayerManager>(this);
  _view = GetComponent<net::ReplicatedView>();
  // Without the view nothing can be announced or received, so the setup ends here, and the methods
  // that send test _view before they use it.
  if (!_view) {
    app().Log().Error("PlayerManager on {} has no replicated view: the Dozivaduv cannot be announced",
                      gameObject().name());
    return;
  }
  using net::SenderRule;
  // Only the master chooses; the server's stamp says who sent it.
  _view->On<int32_t>("RpcSetDovedozoz", SenderRule::Master(), [this](int32_t id) { RpcSetDovedozoz(id); });
  const MatchTuning& tuning = MatchTuning::Of(app());
  // Score uses this copy, and so does CheckFinalScore for the lines of others. Clients therefore
  // need the same tuning, or the sums in those lines will not match.
  points = tuning.points;
  _doubleRewardMulti = tuning.doubleRewardMulti;
  RegisterWireTypes(net::RoomService::Of(app()).Types());
  // Only the killed player's own client announces his death, and it counts
  // only when this client's copy of him died of the Dozivaduv's replicated hit, once a death.
  _view->On<int32_t>("RpcPlayerKilled", SenderRule::PlayerInArgument(0), [this](int32_t killed) -> Result<void> {
    const IDeathWitness* witness = Shared(app()).witness.get();
    std::optional<DeathSeen> seen = witness ? witness->DeathOf(killed) : std::nullopt;
    if (!seen || !seen->dead) return Failure(fmt::format("player {} is not dead here", killed));
    if (seen->killer != Shared(app()).dovedozozPlayerId)
      return Failure(fmt::format("player {} died of player {}'s hit here, not the Dozivaduv's", killed, seen->killer));
    // How many deaths of this player have been counted, 0 at first. His first death comes with
    // deaths at 1 and passes; the same report again finds 1 <= 1 and is refused, and the next one
    // needs deaths at 2.
    int32_t& counted = _killsCounted[killed];
    if (seen->deaths <= counted) return Failure(fmt::format("the death of player {} counted already", killed));
    counted = seen->deaths;
    RpcPlayerKilled(killed);
    return Success();
  });
  // Only the master decides the outcome.
  _view->On<>("RpcDovedozozWin", SenderRule::Master(), [this] { RpcDovedozozWin(); });
  // A line speaks for its sender only.
  _view->On<PlayerLeaderboardInfo>(
      "RpcReceiveFinalScore",
      SenderRule::OwnerOf("the human whose line it is",
                          [this](auto args) {
                            auto line = net::RoomService::Of(app()).Types().Read<PlayerLeaderboardInfo>(args[0]);
                            // A line that cannot be read is put down to kNoPlayer, so it is
                            // attributed to no participant.
                            return line ? line->PlayerId : kNoPlayer;
                          }),
      [this](PlayerLeaderboardInfo line) { return RpcReceiveFinalScore(line); });
  // One notice per part its sender was seen to set.
  _view->On<>("RpcItemSetNotification", SenderRule::Anyone("the notice of a part set comes from its carrier's client"),
              [this]() -> Result<void> {
                auto& service = net::RoomService::Of(app());
                if (service.InRoom()) {
                  PlayerId sender = service.CurrentSender();
                  Seen& seen = _seen[sender];
                  // Each notice uses up one part seen: with 2 parts seen and 2 notices shown, a
                  // third is refused until another part is seen set.
                  if (seen.notices >= seen.itemsSet)
                    return Failure(fmt::format("player {} was seen to set {} part(s)", sender, seen.itemsSet));
                  ++seen.notices;
                }
                MatchHud::Of(app()).Notice(HudNoticeKind::ItemSet, 0, std::string());
                return Success();
              });
  // Only the master credits points.
  _view->On<>("RpcOnZombieKilled", SenderRule::Master(), [this] {
    // In a room the master sends this to the credited player alone, so the counters here hold this
    // player's own deeds.
    ++_zombieKilled;
    if (AchievementManager* a = app().GetInstance<AchievementManager>())
      a->HandleAchievementAction(AchievementType::ZOMBIE_KILLS);
    AfterScoring(points.zombieKill);
  });
  _view->On<>("RpcOnDovedozozHit", SenderRule::Master(), [this] {
    ++_dovedozozHits;
    AfterScoring(points.dovedozozHit);
  });
}

void PlayerManager::Start() {
  auto& service = net::RoomService::Of(app());
  // Publishes 0 so that a score left in the property by an earlier match does not show in the new
  // list.
  if (service.InRoom()) service.Client().SetLocalProperties({{"score", rooms::Value(int32_t{0})}});
  _playersFinalScore.clear();
  _subscriptions.push_back(service.playerLeft.Subscribe([this](const rooms::PlayerRecord& p) {
    OnPlayerLeave(NetPlayer{p.id, p.nickname, p.properties, false});
  }));
  // A win the old master counted but left unannounced is announced here.
  _subscriptions.push_back(service.masterSwitched.Subscribe([this](PlayerId) { MasterDecideKills(); }));
  // A held seat is marked on the list, and the mark goes when he is back.
  _subscriptions.push_back(service.playerReconnecting.Subscribe([this](const rooms::PlayerRecord&) {
    if (!IsMatchOver()) RefreshPlayerList();
  }));
  _subscriptions.push_back(service.playerReturned.Subscribe([this](const rooms::PlayerRecord&) {
    if (!IsMatchOver()) RefreshPlayerList();
  }));
  // A score that AfterScoring publishes on another client arrives as a property change, so this
  // subscription keeps the live list current during the match.
  _subscriptions.push_back(service.playerPropertiesChanged.Subscribe(
      [this](const rooms::PlayerRecord&, const rooms::PropertyTable&) { RefreshPlayerList(); }));
  RefreshPlayerList();
}

void PlayerManager::OnDestroy() {
  // The callbacks capture this, so they go before the manager does. RosterShared stays, with the
  // choice, its listeners and the death witness.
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
  // The master is the fallback when no chance is above 0. The comparison below is strict, so the
  // first of equals is taken: chances 0, 30, 30 choose the second player of the list.
  PlayerId choice = network->LocalPlayerId();
  int32_t best = 0;
  for (const NetPlayer& player : network->Players()) {
    if (net::IsWatcher(app(), player.ActorNumber)) continue;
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
  // Stored first, because IsDovedozoz, the listeners and the player list below all depend on it.
  Shared(app()).dovedozozPlayerId = id;
  // A Dozivaduv somebody made before the choice reached this client is not the chosen one's.
  for (net::ReplicatedView* v : net::RoomService::Of(app()).Views())
    if (!dovedozozTemplate.empty() && v->Instantiation().templateName == dovedozozTemplate && v->OwnerId() != id) {
      app().Log().Warning("The Dozivaduv of player {} (view {}) goes: the master chose player {}", v->OwnerId(),
                          v->Id(), id);
      app().Destroy(v->gameObject());
    }
  // Only the chosen player's own client resets his chance. A chance of 0 never wins the comparison
  // in MasterChooseDovedozoz, which takes only values above its starting 0.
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
  // Worked out from the counters each time, so there is no stored total to keep in step. With 10
  // for a part and 5 for a zombie, 3 parts and 2 zombies make 40; the lift counts once.
  return _itemsSet * points.itemSet + _zombieKilled * points.zombieKill + _dovedozozHits * points.dovedozozHit +
         _allyReleased * points.allyReleased + (_isGetLift ? points.getLift : 0);
}

int32_t PlayerManager::DovedozozScore() const {
  return DovedozozKills * points.playerKilled + (IsDovedozozWin ? points.dovedozozWin : 0);
}

int32_t PlayerManager::MoneyReward() const {
  int32_t p = IsDovedozoz() ? DovedozozScore() : Score();
  // Half the points in whole numbers, the odd one dropped: 45 points pay 22.
  return p / 2;
}

// The caller has to raise its counter first, since the total published here comes from Score.
// pointsShown is only what the notice displays and is added to nothing.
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
  // The notice itself is shown by the handler, which in a room first compares it with the parts it
  // saw this player set.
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
  // Outside a room there is nobody to send to, so the handler is run directly on this client. In a
  // room only the credited player gets the RPC, and one who has left is skipped.
  if (!service.InRoom()) {
    _view->Receive("RpcOnZombieKilled", kNoPlayer, {});
    return;
  }
  if (!service.Client().FindPlayer(playerId)) return;
  _view->RPCTo(playerId, "RpcOnZombieKilled");
}

void PlayerManager::OnMasterDovedozozHit(PlayerId playerId) {
  auto& service = net::RoomService::Of(app());
  // Takes the same path as OnMasterZombieKilled, for a hit on the Dozivaduv.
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
  // Goes by presence in the room: everyone but the Dozivaduv and the watchers, with no death
  // looked up here. Outside a room the result is empty, which RpcPlayerKilled and OnPlayerLeave
  // take as no human left.
  std::vector<NetPlayer> out;
  auto& client = net::RoomService::Of(app()).Client();
  if (!client.InRoom()) return out;
  PlayerId dovedozoz = Shared(app()).dovedozozPlayerId;
  for (const auto& p : client.Players())
    if (p.id != dovedozoz && !net::IsWatcher(app(), p.id))
      out.push_back(NetPlayer{p.id, p.nickname, p.properties, p.id == client.LocalPlayerId()});
  return out;
}

void PlayerManager::RefreshPlayerList() {
  // On the Dozivaduv's client the list stays empty. A player without a published score counts as
  // 0, and equal scores keep the room's order.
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
  // Either side's win makes this true, and the handlers test it before they act, so the end that
  // arrives first on a client stands.
  return IsDovedozozWin || (match && match->IsPlayersWin());
}

// ---------------------------------------------------------------- the Dozivaduv's kills and victory

void PlayerManager::OnKilledByDovedozoz() {
  if (!_view) return;
  // Sent under this client's own id, as the sender rule of RpcPlayerKilled demands. The kill is
  // counted in the handler, not here.
  _view->Command("RpcPlayerKilled", net::RpcTarget::All, net::RoomService::Of(app()).LocalPlayerId());
}

void PlayerManager::RpcPlayerKilled(PlayerId killed) {
  if (IsMatchOver()) return;
  // Stops at the required number, so DovedozozScore pays for no kill beyond it.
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
  // Set before sending: until the win is handled here IsMatchOver is still false, and a further
  // kill or a change of master would announce it again.
  _winSent = true;
  _view->Command("RpcDovedozozWin", net::RpcTarget::All);
}

void PlayerManager::RpcDovedozozWin() {
  if (IsMatchOver()) return;
  // The announcement may arrive before this client has counted the last kill; with 3 required and
  // 2 counted, the number is lifted to 3.
  DovedozozKills = std::max(DovedozozKills, DovedozozKillsRequired);
  if (IsDovedozoz()) {
    DovedozozWins(false);
    return;
  }
  // From here IsMatchOver is true, and RpcReceiveFinalScore begins to accept the lines of the
  // other players.
  IsDovedozozWin = true;
  ScoresChanged.Raise();
  CmdReportFinalScore();
  OnPlayerLoose();
}

void PlayerManager::DovedozozWins(bool noPlayersLeft) {
  // The first call decides the panel. A kill, the master's announcement and the last human leaving
  // can all lead here, and later ones must not raise MatchEnded again.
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
  // The controls go at once, while the game over panel and MatchEnded wait for LooseDelay in the
  // routine.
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
  // The Dozivaduv's client settles this by itself, without the master's announcement, as no human
  // is left to tell.
  if (IsDovedozoz() && AlivePlayers().empty()) DovedozozWins(true);
}

// ---------------------------------------------------------------- final scores

void PlayerManager::SetFinalScore(const PlayerLeaderboardInfo& line) {
  for (auto& l : _playersFinalScore)
    if (l.PlayerId == line.PlayerId) {
      l = line;
      return;
    }
  _playersFinalScore.push_back(line);
}

void PlayerManager::CmdReportFinalScore() {
  // The Dozivaduv has no line, and only the first call reports, so points made after it do not
  // reach the other clients' tables.
  if (IsDovedozoz() || _finalScoreSent) return;
  _finalScoreSent = true;
  PlayerLeaderboardInfo line{.PlayerId = net::RoomService::Of(app()).LocalPlayerId(),
                             .ItemsSet = _itemsSet,
                             .ZombieKilled = _zombieKilled,
                             .AllyReleased = _allyReleased,
                             .DovedozozHit = _dovedozozHits,
                             .Score = Score(),
                             .IsGetLift = _isGetLift};
  // The RPC goes to the others only, so this client enters its own line itself.
  SetFinalScore(line);
  if (_view) _view->RPC("RpcReceiveFinalScore", net::RpcTarget::Others, line);
  ScoresChanged.Raise();
}

Result<void> PlayerManager::RpcReceiveFinalScore(const PlayerLeaderboardInfo& line) {
  auto& service = net::RoomService::Of(app());
  if (service.InRoom()) {
    // The sender rule has already matched the line's id with its sender. What remains is that he
    // is in the room, is not the Dozivaduv, and that the match is over here, before the numbers
    // are compared.
    PlayerId sender = service.CurrentSender();
    // The Dozivaduv has no line, and one who left has none to give.
    if (!service.Client().FindPlayer(sender) || sender == Shared(app()).dovedozozPlayerId)
      return Failure("not a human of the room");
    if (!IsMatchOver()) return Failure("the match has not ended here");
    if (Result<void> ok = CheckFinalScore(line); !ok) return ok;
  }
  SetFinalScore(line);
  ScoresChanged.Raise();
  return Success();
}

Result<void> PlayerManager::CheckFinalScore(const PlayerLeaderboardInfo& line) const {
  // Negative counts are refused before the sum, where one could offset another: at 10 points each,
  // 3 parts and -1 allies would add up to a plausible 20.
  for (int32_t count : {line.ItemsSet, line.ZombieKilled, line.AllyReleased, line.DovedozozHit})
    if (count < 0) return Failure("a count is negative");
  // The same formula as in Score. The two must change together, or correct lines will be refused.
  int32_t sum = line.ItemsSet * points.itemSet + line.ZombieKilled * points.zombieKill +
                line.DovedozozHit * points.dovedozozHit + line.AllyReleased * points.allyReleased +
                (line.IsGetLift ? points.getLift : 0);
  if (line.Score != sum) return Failure(fmt::format("its score {} is not the {} its counts make", line.Score, sum));
  auto it = _seen.find(line.PlayerId);
  // A player without a tally is compared with zeros, so a part, ally or hit he claims is refused.
  // Looking him up adds no entry.
  Seen seen = it == _seen.end() ? Seen{} : it->second;
  auto over = [&](const char* what, int32_t claimed, int32_t tally) {
    return Failure(fmt::format("it claims {} {} where {} were seen", claimed, what, tally));
  };
  // A claim may be lower than the tally but not higher: 2 parts claimed pass with 3 seen and fail
  // with 1.
  if (line.ItemsSet > seen.itemsSet) return over("parts set", line.ItemsSet, seen.itemsSet);
  if (line.AllyReleased > seen.alliesReleased) return over("allies freed", line.AllyReleased, seen.alliesReleased);
  if (line.DovedozozHit > seen.dovedozozHits)
    return over("hits on the Dozivaduv", line.DovedozozHit, seen.dovedozozHits);
  // Who gets a zombie's kill is the master's call; nobody has more than died.
  if (line.ZombieKilled > _zombieDeathsSeen) return over("zombie kills", line.ZombieKilled, _zombieDeathsSeen);
  return Success();
}

std::vector<PlayerLeaderboardInfo> PlayerManager::GetLeaderboardInfo() const {
  // Sorts a copy, highest score first. The stored lines keep the order in which they were entered,
  // which also decides between equal scores.
  std::vector<PlayerLeaderboardInfo> out = _playersFinalScore;
  std::stable_sort(out.begin(), out.end(),
                   [](const PlayerLeaderboardInfo& a, const PlayerLeaderboardInfo& b) { return a.Score > b.Score; });
  return out;
}

}  // namespace doz
