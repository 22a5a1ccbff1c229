#pragma once
// The wall-clock "now" of one client: timers that outlive a session (lootboxes,
// boosts) and the run-time funnel ask it. It reads the system clock (UTC) until a test
// or a tool pins it; a pinned clock moves only when told to.
#include <optional>

#include "engine/DateTime.h"

namespace doz {

class App;

class WallClock {
 public:
  DateTime Now() const;
  // Pins the clock at a moment; Advance moves the pinned moment.
  void Set(DateTime moment) { _pinned = moment; }
  void Advance(double seconds);
  void UseSystemTime() { _pinned.reset(); }
  bool IsPinned() const { return _pinned.has_value(); }

  static DateTime SystemNow();
  // The clock of an App (made on first use), and of the App whose frame runs.
  static WallClock& Of(App& app);
  static WallClock& Current();

 private:
  std::optional<DateTime> _pinned;
};

}  // namespace doz
