#pragma once
// The roster of a match scene, one per client on a replicated scene object
// every client has. It chooses which participant plays the Dozivaduv
// ("RpcSetDovedozoz"), creates the local player's character, a human or the
// Dozivaduv, by network instantiation of the configured templates, counts what
// the local player achieves and publishes it as the "score" property, collects
// everybody's final score line, counts the Dozivaduv's kills and decides its
// victory, and computes the match reward.
//
// Calls that name a player are checked against the room service's sender
// stamp: a client speaks only for itself ("RpcPlayerKilled",
// "RpcReceiveFinalScore"), and only the master credits ("RpcOnZombieKilled",
// "RpcOnDovedozozHit") and announces the Dozivaduv's win by kills
// ("RpcDovedozozWin"): a kill and the lift's end race from two clients, so the
// order the master saw them in decides for everyone.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Result.h"
#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/TemplateRegistry.h"
#include "engine/Transform.h"
#include "session/MatchTuning.h"
#include "session/NetPlayer.h"
#include "session/WireTypes.h"

namespace doz {

namespace net {
class ReplicatedView;
}

// What this client saw of a player's death: the match rules fill it in (they
// know the characters), so a kill report is held to the victim's copy here.
struct DeathSeen {
  bool dead = false;
  PlayerId killer = kNoPlayer;  // who named himself in the killing hit (-1: a zombie, a trap)
  int32_t deaths = 0;           // deaths of that character so far
};
class IDeathWitness {
 public:
  virtual ~IDeathWitness() = default;
  // Nothing when this client has no character of that player.
  virtual std::optional<DeathSeen> DeathOf(PlayerId player) const = 0;
};

class PlayerManager : public Component {
 public:
  // Configuration: what is network-instantiated for a human and for the Dozivaduv.
  std::string playerTemplate;
  std::string dovedozozTemplate;

  static PlayerManager* Instance();
  // This client's record of the match's Dozivaduv: kept until the next choice (0 before any).
  static PlayerId DovedozozPlayerId();
  // Raised on every client by "RpcSetDovedozoz", once the id is stored; the
  // maze generator starts generating on the master from here.
  static Event<PlayerId>& DovedozozSetEvent();
  // Who may create the characters over the network: each player its own
  // human once; the Dozivaduv only the player the master chose for it.
  static SpawnRule PlayerSpawnRule() { return SpawnRule::PlayerOnce(); }
  static SpawnRule DovedozozSpawnRule(std::string templateName);
  static void SetDeathWitness(App& app, std::unique_ptr<IDeathWitness> witness);

  // The local player is the Dozivaduv.
  bool IsDovedozoz() const;

  // Master, once all players have loaded the scene: the participant with the
  // highest "dovedozozChance" (a missing one counts 0; among equal ones the
  // lowest id; all 0: the master) is announced to everybody.
  void MasterChooseDovedozoz();
  void MasterSetDovedozoz(PlayerId id);
  void RpcSetDovedozoz(PlayerId id);

  // Network-instantiate the local player's character; null (logged) when refused.
  GameObject* CreatePlayer(const Transform& spawnPoint);
  GameObject* CreateDovedozoz(Vec3 position);

  static constexpr int32_t DovedozozKillsRequired = 5;
  static constexpr float LooseDelay = 3.0f;

  // --- configuration (from the tuning file unless a scene sets them) ---
  MatchPoints points;
  float _doubleRewardMulti = 2;
  std::vector<Transform*> _customSpawnPoints;

  bool IsDovedozozWin = false;
  int32_t DovedozozKills = 0;

  // --- scoring, on the client of the player concerned ---
  void OnItemSet();
  void OnAllyReleased();
  void OnGetLift();
  // Master: credits the participant; an id of nobody in the room is ignored.
  void OnMasterZombieKilled(PlayerId playerId);
  void OnMasterDovedozozHit(PlayerId playerId);
  // The local human was killed by the Dozivaduv: everybody counts the kill.
  void OnKilledByDovedozoz();
  void CmdReportFinalScore();

  int32_t Score() const;
  int32_t DovedozozScore() const;
  int32_t MoneyReward() const;
  int32_t ExpReward() const { return MoneyReward(); }
  float DoubleRewardMulti() const { return _doubleRewardMulti; }
  int32_t ItemsSet() const { return _itemsSet; }
  int32_t ZombieKilled() const { return _zombieKilled; }
  int32_t DovedozozHits() const { return _dovedozozHits; }
  int32_t AllyReleased() const { return _allyReleased; }
  bool IsGetLift() const { return _isGetLift; }

  // Final score lines, highest Score first, equal ones in arrival order.
  std::vector<PlayerLeaderboardInfo> GetLeaderboardInfo() const;
  // The live list of the human players by score (empty on the Dozivaduv's client).
  const std::vector<PlayerListInfo>& PlayerList() const { return _playerList; }
  // The room's participants other than the Dozivaduv and the watchers (caged and dead ones count).
  std::vector<NetPlayer> AlivePlayers() const;
  // The match is over for this client (players won, or the Dozivaduv did).
  bool IsMatchOver() const;

  // Raised when the live list or the Dozivaduv's score should be redrawn.
  Event<> ScoresChanged;
  // Raised once on this client when its end boards are due (any outcome).
  Event<> MatchEnded;

  void RpcPlayerKilled(PlayerId killed);
  // From the master: the Dozivaduv has its kills (once per match, never after the lift left).
  void RpcDovedozozWin();
  // Refused (with the reason) before the match ended here, from anybody but
  // the line's own human, or when the line does not add up or claims more
  // than this client saw; a later valid line replaces an earlier one.
  Result<void> RpcReceiveFinalScore(const PlayerLeaderboardInfo& line);

  // The scoring events this client saw, per player: what a final line is
  // held to. The master credits by the same events, so its tally is this one.
  void SeeItemSet(PlayerId carrier) { ++_seen[carrier].itemsSet; }
  void SeeAllyReleased(PlayerId rescuer) { ++_seen[rescuer].alliesReleased; }
  void SeeDovedozozHit(PlayerId hitter) { ++_seen[hitter].dovedozozHits; }
  void SeeZombieDeath() { ++_zombieDeathsSeen; }
  Result<void> CheckFinalScore(const PlayerLeaderboardInfo& line) const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void AfterScoring(int32_t pointsShown);
  void RefreshPlayerList();
  void OnPlayerLeave(const NetPlayer& player);
  void DovedozozWins(bool noPlayersLeft);
  void MasterDecideKills();
  void OnPlayerLoose();
  Routine ShowLeftLater();
  // Adds the line, or replaces the one of the same player.
  void SetFinalScore(const PlayerLeaderboardInfo& line);

  net::ReplicatedView* _view = nullptr;
  int32_t _itemsSet = 0;
  int32_t _zombieKilled = 0;
  int32_t _dovedozozHits = 0;
  int32_t _allyReleased = 0;
  bool _isGetLift = false;
  bool _finalScoreSent = false;
  bool _winSent = false;
  std::vector<PlayerLeaderboardInfo> _playersFinalScore;
  struct Seen {
    int32_t itemsSet = 0, alliesReleased = 0, dovedozozHits = 0;
    int32_t notices = 0;  // part-set notices taken from the player
  };
  std::map<PlayerId, Seen> _seen;
  int32_t _zombieDeathsSeen = 0;
  // Per victim, the deaths whose kill report counted.
  std::map<PlayerId, int32_t> _killsCounted;
  std::vector<PlayerListInfo> _playerList;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz
