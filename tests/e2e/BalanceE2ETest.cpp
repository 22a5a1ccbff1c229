// The balance command as a user runs it: dozivaduv-sim plays a few seeded
// matches per player count, prints the shares with their 95 % intervals, the
// median length, each seat role's wins and the still bots, and writes them
// into its JSON report. The figures themselves are the README's, not checked here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

TEST(BalanceE2E, TheBalanceCommandPrintsEachPlayerCountsSharesWithIntervalsAndReportsThem) {
  std::filesystem::path report = std::filesystem::temp_directory_path() / "doz_balance_e2e.json";
  std::filesystem::remove(report);
  int status = -1;
  std::string out =
      RunCommand(std::string(DOZ_SIM_PATH) +
                     " --balance --players 3,4 --matches 2 --seed 40 --parallel 2 --max-minutes 10 --report " +
                     report.string() + " 2>&1",
                 status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("3 players, normal"), std::string::npos) << out;
  EXPECT_NE(out.find("4 players, normal"), std::string::npos) << out;
  EXPECT_NE(out.find("dozivaduv by seat"), std::string::npos) << out;
  EXPECT_NE(out.find("still bot spell(s)"), std::string::npos) << out;

  std::ifstream in(report);
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(j.is_discarded());
  ASSERT_EQ(j["matches"].size(), 4u);
  ASSERT_EQ(j["balance"].size(), 2u);
  for (const nlohmann::json& b : j["balance"]) {
    EXPECT_EQ(b["matches"], 2);
    EXPECT_EQ(b["skill"], "normal");
    int counted = 0;
    for (const char* share : {"escape", "dozivaduv", "unfinished", "left"}) {
      const nlohmann::json& s = b[share];
      EXPECT_EQ(s["of"], 2) << share;
      EXPECT_LE(s["low"].get<double>(), s["rate"].get<double>()) << share;
      EXPECT_GE(s["high"].get<double>(), s["rate"].get<double>()) << share;
      EXPECT_GT(s["high"].get<double>() - s["low"].get<double>(), 0.2) << share << ": two matches say little";
      counted += s["count"].get<int>();
    }
    EXPECT_EQ(counted, 2) << "every match has one outcome";
    EXPECT_EQ(b["dozivaduvBySeat"].size(), b["players"].get<size_t>());
  }
  std::filesystem::remove(report);
}

TEST(BalanceE2E, AnUnknownSkillIsRefusedWithTheNames) {
  int status = -1;
  std::string out = RunCommand(std::string(DOZ_SIM_PATH) + " --bot-skill expert 2>&1", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("expert"), std::string::npos) << out;
}

}  // namespace
