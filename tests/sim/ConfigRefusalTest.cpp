// A configuration value out of its sane range is refused with the file, the key
// and the range, before any match is played: the check every program runs at
// start, and dozivaduv-sim stopping with the reason and a failing exit status.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "content/Content.h"
#include "engine/Logger.h"
#include "engine/Resources.h"
#include "engine/TempDirectory.h"

namespace doz::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A copy of the shipped assets with one file edited.
struct EditedAssets {
  TempDirectory dir;
  fs::path root = dir.path() / "assets";

  EditedAssets(const std::string& file, const std::function<void(json&)>& edit) {
    fs::copy(Resources::DefaultRoot(), root, fs::copy_options::recursive);
    fs::path path = root / (file + ".json");
    json j = json::parse(std::ifstream(path));
    edit(j);
    std::ofstream(path) << j.dump(2);
  }
};

struct Case {
  const char* file;
  std::function<void(json&)> edit;
  const char* message;  // the file, the key and the range
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"maze/MazeConfig", [](json& j) { j["roomCount"] = 1000000; },
       "maze/MazeConfig: maze configuration refused: roomCount is 1000000: it must be a whole number in [3, 64]"},
      {"config/player", [](json& j) { j["controller"]["runSpeed"] = 1e6; },
       "config/player: controller.runSpeed is 1000000.0: it must be a number in (0, 10000]"},
      {"config/dovedozoz", [](json& j) { j["aoe"]["radius"] = -2; },
       "config/dovedozoz: aoe.radius is -2: it must be a number in (0, 10000]"},
      {"config/enemies", [](json& j) { j["zombie"]["walkSpeed"] = 5e5; },
       "config/enemies: zombie.walkSpeed is 500000.0: it must be a number in (0, 10000]"},
      {"config/rules", [](json& j) { j["lift"]["waitingTime"] = 1e9; },
       "config/rules: lift.waitingTime is 1000000000.0: it must be a number in (0, 10000]"},
  };
  return cases;
}

TEST(ConfigRefusal, AValueOutOfItsRangeIsRefusedWithTheFileTheKeyAndTheRange) {
  Logger log("config-test", false);
  Resources shipped(Resources::DefaultRoot(), log);
  auto good = CheckConfiguration(shipped);
  EXPECT_TRUE(good) << good.Error();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.file);
    EditedAssets assets(c.file, c.edit);
    Resources edited(assets.root, log);
    auto checked = CheckConfiguration(edited);
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.Error().find(c.message), std::string::npos) << checked.Error();
  }
}

// The sim refuses to play on it: the reason on stderr, exit status 2, no match.
TEST(ConfigRefusal, TheSimStopsWithTheReasonAndAFailingExitStatus) {
  const Case& c = Cases()[1];
  EditedAssets assets(c.file, c.edit);
  fs::path err = assets.dir.path() / "err.txt", out = assets.dir.path() / "out.txt";
  std::string command = "DOZIVADUV_ASSETS='" + assets.root.string() + "' '" DOZ_SIM_PATH "' --players 2 --seed 3 >'" +
                        out.string() + "' 2>'" + err.string() + "'";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  auto read = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::string stderrText = read(err), stdoutText = read(out);
  EXPECT_NE(stderrText.find(std::string("dozivaduv-sim: configuration refused: ") + c.message), std::string::npos)
      << stderrText;
  EXPECT_EQ(stdoutText.find("match 1/1"), std::string::npos) << "no match is played";
}

}  // namespace
}  // namespace doz::test
