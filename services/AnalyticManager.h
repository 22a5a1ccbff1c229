#pragma once
// The reporter of usage events: three progress funnels, free events with one
// value, and the run-time funnel. One per client, surviving scene loads.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "services/AnalyticsSink.h"

namespace doz {

class AnalyticManager : public Component {
 public:
  // Without a sink, events go to analytics.jsonl in the client's data directory.
  AnalyticManager() = default;
  explicit AnalyticManager(std::unique_ptr<IAnalyticsSink> sink) : _sink(std::move(sink)) {}

  static AnalyticManager* Instance();

  void Awake() override;
  void Start() override;
  void Update() override { CheckSessionTime(); }
  void OnDestroy() override;

  void ReportMazeProgressFunnel(const std::string& eventName);
  void ReportPlayerProgressFunnel(const std::string& eventName);
  void ReportMenuProgressFunnel(const std::string& eventName);
  void ReportEvent(const std::string& eventName, const std::string& paramName, const AnalyticValue& paramValue);
  void ReportEvent(const std::string& eventName);
  void ReportSessionTime(const std::string& label);

  static const std::string& GetTimeInterval(int64_t seconds);
  static const std::string& GetTimeInterval(int64_t startTicks, int64_t endTicks);
  void CheckSessionTime();

  IAnalyticsSink& Sink() { return *_sink; }

 private:
  void Send(const std::string& eventName, const AnalyticValues& values);

  std::unique_ptr<IAnalyticsSink> _sink;
  std::optional<std::string> _currentTimeInterval;
  std::optional<int64_t> _startTimeTicks;
  bool _isInstance = false;
};

}  // namespace doz
