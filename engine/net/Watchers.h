#pragma once
// The players of the room who only watch the match: they joined it while it
// ran, as the room allowed. Nothing a watcher sends changes the match: the
// room service refuses his remote calls (before any sender rule), his
// creations and his states, each with one line within his log allowance.
//
// The match rules decide who watches (they know when the match began) and
// mark him here; the set goes with the room. One per App, in its Services().
#include <set>

#include "common/Types.h"

namespace doz {
class App;
}

namespace doz::net {

class Watchers {
 public:
  static Watchers& Of(App& app);
  // Null when nobody ever asked for the set: nobody watches then.
  static const Watchers* Find(App& app);

  void Mark(PlayerId player) {
    if (player != kNoPlayer) _ids.insert(player);
  }
  void Unmark(PlayerId player) { _ids.erase(player); }
  void Clear() { _ids.clear(); }
  bool IsWatcher(PlayerId player) const { return _ids.count(player) > 0; }
  bool Empty() const { return _ids.empty(); }
  const std::set<PlayerId>& Ids() const { return _ids; }

 private:
  std::set<PlayerId> _ids;
};

// True when `player` watches in `app`'s room.
bool IsWatcher(App& app, PlayerId player);

}  // namespace doz::net
