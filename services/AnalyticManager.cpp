/*
 * Turns progress, free and session-time reports into named events and passes them to one sink.
 * Awake claims the single instance and supplies a file sink if none was given; Start notes the
 * time from which the session is measured. Update then runs CheckSessionTime, which reports a
 * label when the elapsed time enters a different bucket, not on each frame.
 */
#include "services/AnalyticManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/PersistentInstance.h"
#include "engine/WallClock.h"

namespace doz {

namespace {
// The labels pair by index with kBucketEnds, and the one extra label takes whatever lies beyond
// the last bound. Both arrays must change together.
const std::array<std::string, 10> kTimeIntervals = {"0s",    "1-9s",   "10-29s", "30-59s",  "1-5m",
                                                    "5-10m", "10-30m", "30-60m", "60-120m", "120m+"};
// Upper bound (inclusive, whole seconds) of each bucket but the last.
const std::array<int64_t, 9> kBucketEnds = {1, 9, 29, 60, 300, 600, 1800, 3600, 7200};
}  // namespace

AnalyticManager* AnalyticManager::Instance() { return CurrentInstance<AnalyticManager>(); }

void AnalyticManager::Awake() {
  _isInstance = ClaimPersistentInstance(*this);
  if (!_isInstance) return;
  if (!_sink) _sink = std::make_unique<JsonlAnalyticsSink>(app().DataDir() / "analytics.jsonl", app().Log());
}

void AnalyticManager::Start() {
  if (_isInstance) _startTimeTicks = WallClock::Of(app()).Now().ticks;
}

void AnalyticManager::OnDestroy() {
  if (_isInstance) app().ClearInstance<AnalyticManager>(this);
}

void AnalyticManager::Send(const std::string& eventName, const AnalyticValues& values) {
  // Without a sink the event is dropped silently, which is the case for a component that lost the
  // instance claim and was given none.
  if (_sink) _sink->Send(eventName, values);
}

void AnalyticManager::ReportMazeProgressFunnel(const std::string& eventName) {
  Send("MazeProgress", {{"event", eventName}});
}
void AnalyticManager::ReportPlayerProgressFunnel(const std::string& eventName) {
  Send("PlayerProgress", {{"event", eventName}});
}
void AnalyticManager::ReportMenuProgressFunnel(const std::string& eventName) {
  Send("MenuProgress", {{"event", eventName}});
}
void AnalyticManager::ReportEvent(const std::string& eventName, const std::string& paramName,
                                  const AnalyticValue& paramValue) {
  Send(eventName, {{paramName, paramValue}});
}
void AnalyticManager::ReportEvent(const std::string& eventName) { Send(eventName, {}); }
void AnalyticManager::ReportSessionTime(const std::string& label) {
  Send("Session_time_funnel", {{"session_time", label}});
}

const std::string& AnalyticManager::GetTimeInterval(int64_t seconds) {
  // The first bound not below the value wins: 45 passes 1, 9 and 29, stops at 60 and gives
  // "30-59s"; 7201 passes them all and gives "120m+".
  for (size_t i = 0; i < kBucketEnds.size(); ++i)
    if (seconds <= kBucketEnds[i]) return kTimeIntervals[i];
  return kTimeIntervals.back();
}

const std::string& AnalyticManager::GetTimeInterval(int64_t startTicks, int64_t endTicks) {
  return GetTimeInterval((endTicks - startTicks) / DateTime::TicksPerSecond);
}

void AnalyticManager::CheckSessionTime() {
  // Empty until Start has run on the claimed instance, so other components report no session time.
  if (!_startTimeTicks) return;
  const std::string& label = GetTimeInterval(*_startTimeTicks, WallClock::Of(app()).Now().ticks);
  // An empty optional equals no string, so the first check always reports.
  if (_currentTimeInterval == label) return;
  _currentTimeInterval = label;
  ReportSessionTime(label);
}

}  // namespace doz
