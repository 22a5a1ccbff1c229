#pragma once
// Who watches the match, on each client: a player who joined the room while
// its match ran (the room took watchers, NetworkManager::RoomTakesWatchers).
// Every client marks them in the room service's watcher set
// (engine/net/Watchers.h), which refuses whatever they send:
//  - a client in the match marks each player who enters from then on (the
//    room service gives every client the entries and the match's start in
//    one order);
//  - the newcomer finds the match running (the room's scene is the match's),
//    marks himself, says so in his "watcher" property, and takes the earlier
//    watchers from theirs.
// A player coming back to his held seat is no watcher (ExpectReturn).
// The set goes with the match scene. One per match scene.
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

class MatchWatchers : public Component {
 public:
  static constexpr const char* WatcherPropertyName = "watcher";

  static MatchWatchers* Instance();
  // The local client only watches this match.
  static bool IsLocalWatcher(App& app);
  // The next match scene of this client belongs to the player `player`
  // coming back to his seat (a restarted client's rejoin), not to a watcher.
  static void ExpectReturn(App& app, PlayerId player);

  bool LocalWatches() const { return _localWatches; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void MarkFromProperties();
  // A watcher's client never heard the choice: the Dozivaduv is the owner of its character.
  void TakeDovedozozFromRoom();

  bool _localWatches = false;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz
