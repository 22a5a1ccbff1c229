/*
 * Answers with the pinned moment if there is one, else the system time, and keeps one clock per
 * App in that App's services.
 */
#include "engine/WallClock.h"

#include <chrono>

#include "engine/App.h"

namespace doz {

DateTime WallClock::SystemNow() {
  using namespace std::chrono;
  static const DateTime epoch = DateTime::FromCivil(1970, 1, 1);
  auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  // A tick is a tenth of a microsecond, so one second adds 10,000,000.
  return DateTime{epoch.ticks + sinceEpoch * 10};
}

DateTime WallClock::Now() const { return _pinned ? *_pinned : SystemNow(); }

void WallClock::Advance(double seconds) {
  // Advancing a running clock also stops it, as it is first pinned at the present.
  if (!_pinned) _pinned = SystemNow();
  *_pinned = _pinned->AddSeconds(seconds);
}

WallClock& WallClock::Of(App& app) { return app.Services().GetOrEmplace<WallClock>(); }
WallClock& WallClock::Current() { return Of(App::Current()); }

}  // namespace doz
