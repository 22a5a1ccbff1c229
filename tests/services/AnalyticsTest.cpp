/*
 * Checks how AnalyticManager sorts seconds into labelled intervals, when the session funnel
 * reports them, and what gets written out. Events go to the Recorder handed to the manager, which
 * appends them to a list held by the test, or, when no sink is given, to analytics.jsonl in the
 * client's data directory. The funnel test moves frames and clock by hand, so its result does not
 * depend on real time.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "services/AnalyticManager.h"
#include "services/ClickAnalytics.h"
#include "tests/support/TestClient.h"

namespace doz::test {
namespace {

// The manager owns its sink, so the recorder only points to a list the test can read later. That
// list has to exist for as long as events are sent.
struct Recorder : IAnalyticsSink {
  std::vector<std::pair<std::string, AnalyticValues>>* events;
  explicit Recorder(std::vector<std::pair<std::string, AnalyticValues>>& e) : events(&e) {}
  void Send(const std::string& name, const AnalyticValues& values) override { events->push_back({name, values}); }
};

// The values sit on both sides of each bound. From 60 s on, a bound still belongs to the lower
// interval: 60 gives 30-59s and 61 gives 1-5m, 7200 gives 60-120m and 7201 gives 120m+.
TEST(AnalyticManager, BucketBounds) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0s"},       {1, "0s"},        {2, "1-9s"},      {9, "1-9s"},      {10, "10-29s"},    {29, "10-29s"},
      {30, "30-59s"},  {60, "30-59s"},   {61, "1-5m"},     {300, "1-5m"},    {301, "5-10m"},    {600, "5-10m"},
      {601, "10-30m"}, {1800, "10-30m"}, {1801, "30-60m"}, {3600, "30-60m"}, {7200, "60-120m"}, {7201, "120m+"}};
  for (auto [s, want] : cases) EXPECT_EQ(AnalyticManager::GetTimeInterval(s), want) << s;
  // Ticks of 100 ns: 1.9999999 s is still the whole second 1.
  EXPECT_EQ(AnalyticManager::GetTimeInterval(0, 19'999'999), "0s");
  // 20,000,000 ticks are exactly 2 s, the first second labelled 1-9s.
  EXPECT_EQ(AnalyticManager::GetTimeInterval(0, 20'000'000), "1-9s");
}

TEST(AnalyticManager, TheRunTimeFunnelReportsEachBucketOnceInOrder) {
  TestClient c;
  std::vector<std::pair<std::string, AnalyticValues>> events;
  c.app().CreateGameObject("Analytics").AddComponent<AnalyticManager>(std::make_unique<Recorder>(events));
  std::vector<std::string> labels;
  // Two half-second steps in 63 rounds make 63 s: enough to pass 61, where 1-5m begins, and far
  // from 301, where the next interval would add a label. Most intervals span many ticks, yet each
  // may appear only once.
  for (int second = 0; second <= 62; ++second) {
    c.app().Tick(0.5f);
    c.Clock().Advance(0.5);
    c.app().Tick(0.5f);
    c.Clock().Advance(0.5);
  }
  for (auto& [name, values] : events) {
    EXPECT_EQ(name, "Session_time_funnel");
    labels.push_back(std::get<std::string>(values.at("session_time")));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0s", "1-9s", "10-29s", "30-59s", "1-5m"}));
}

TEST(AnalyticManager, EventsGoToTheDataDirectoryOneJsonLineEach) {
  TestClient c;
  auto& a = c.app().CreateGameObject("Analytics").AddComponent<AnalyticManager>();
  a.ReportMenuProgressFunnel("StartPanelShown");
  a.ReportEvent("Players", "count", 4);
  a.ReportEvent("GameOver", "isWin", true);
  a.ReportEvent("MazeGenerated");
  auto& click = c.app().CreateGameObject("Button").AddComponent<ClickAnalytics>("ButtonClick", "button", "shop");
  click.OnClick();
  // The file is read while the manager is still alive, so each event has to be on disk by the time
  // its report call returns.
  std::ifstream in(c.app().DataDir() / "analytics.jsonl");
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  // An assert, as the checks below index into lines.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"name":"MenuProgress","values":{"event":"StartPanelShown"}})"));
  EXPECT_EQ(lines[1]["values"]["count"], 4);
  EXPECT_EQ(lines[2]["values"]["isWin"], true);
  EXPECT_EQ(lines[3], nlohmann::json::parse(R"({"name":"MazeGenerated","values":{}})"));
  EXPECT_EQ(lines[4], nlohmann::json::parse(R"({"name":"ButtonClick","values":{"button":"shop"}})"));
}

TEST(AnalyticManager, ALaterDuplicateRemovesItselfAndKeepsTheFirstClock) {
  TestClient c;
  std::vector<std::pair<std::string, AnalyticValues>> events;
  auto& first = c.app().CreateGameObject("Analytics").AddComponent<AnalyticManager>(std::make_unique<Recorder>(events));
  c.app().Tick(0.02f);
  // Both recorders append to the same list, so a funnel started by the duplicate would show up as
  // a second "0s".
  c.app().CreateGameObject("Analytics2").AddComponent<AnalyticManager>(std::make_unique<Recorder>(events));
  c.app().Tick(0.02f);
  EXPECT_EQ(AnalyticManager::Instance(), &first);
  EXPECT_EQ(events.size(), 1u);  // one "0s", from the first
}

}  // namespace
}  // namespace doz::test
