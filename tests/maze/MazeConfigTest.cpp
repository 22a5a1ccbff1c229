// Loading and checking the maze configuration.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "MazeTestUtil.h"
#include "engine/Resources.h"
#include "engine/TempDirectory.h"

namespace doz {
namespace {

using nlohmann::json;

// Loads the shipped configuration through the real resources, so an edit to that asset which
// leaves these bounds fails here. Each ASSERT guards what the later lines dereference or index.
TEST(MazeConfig, ProductionConfigurationLoads) {
  test::TestClient client({.name = "maze-test"});
  auto config = LoadMazeConfig(client.app().Resources(), kMazeConfigResource);
  ASSERT_TRUE(config) << config.Error();
  EXPECT_EQ(config->specialRoomsCount, 1);
  EXPECT_EQ(config->liftPartsCount, 3);
  EXPECT_GE(config->roomCount, 12);
  EXPECT_LE(config->roomCount, 16);
  ASSERT_GE(config->roomTemplates.size(), 6u);  // the start room and at least five common ones
  int smallest = 99, largest = 0;
  // Index 0 is skipped because the one special room takes the first template. Both sides of each
  // remaining template count, so a 3x6 room would set both the smallest and the largest.
  for (size_t i = 1; i < config->roomTemplates.size(); ++i) {
    const RoomTemplate& t = config->roomTemplates[i];
    smallest = std::min({smallest, t.Size.x, t.Size.y});
    largest = std::max({largest, t.Size.x, t.Size.y});
  }
  EXPECT_EQ(smallest, 3);
  EXPECT_EQ(largest, 6);
}

// Builds a template as an inline object. The parser also accepts a plain string in its place,
// which names a template asset.
json Template(const char* name, int w, int h, json passes) {
  return {{"name", name}, {"size", {w, h}}, {"passes", std::move(passes)}};
}

// The valid base that the cases below break one fault at a time. Door offsets count from the
// room's centre cell: in a 3x3 room that is (1, 1), so (0, 2) means cell (1, 3), just past the top
// side, and (2, 0) means (3, 1), just past the right.
json GoodConfig() {
  json threeByThree = json::array({{{"offset", {0, 2}}}, {{"offset", {2, 0}}}});
  return {{"size", {20, 20}},
          {"roomCount", 5},
          {"_specialRoomsCount", 1},
          {"_liftPartsCount", 2},
          {"roomTemplates", {Template("Start", 3, 3, threeByThree), Template("Small", 3, 3, threeByThree)}}};
}

// Each case edits a fresh good configuration and expects its message as a substring of the error.
// An edit must trip only its own check, since an earlier refusal would report a different text.
TEST(MazeConfig, RefusesABadConfigurationNamingTheFault) {
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    const char* message;
  } cases[] = {
      {"no special room", [](json& j) { j["_specialRoomsCount"] = 0; }, "_specialRoomsCount is 0"},
      {"no common template", [](json& j) { j["_specialRoomsCount"] = 2; }, "at least one more template"},
      {"too few rooms", [](json& j) { j["roomCount"] = 2; }, "roomCount is 2"},
      {"specials not all placed",
       [](json& j) {
         // Three copies make five templates, so four specials still leave a common one. Three
         // rooms meet the minimum and zero lift parts need no room, which leaves only the clash of
         // 3 rooms with 4 specials.
         for (int i = 0; i < 3; ++i) j["roomTemplates"].push_back(j["roomTemplates"][1]);
         j["_specialRoomsCount"] = 4;
         j["roomCount"] = 3;
         j["_liftPartsCount"] = 0;
       },
       "below _specialRoomsCount 4"},
      {"too many lift parts", [](json& j) { j["_liftPartsCount"] = 5; }, "for 5 lift parts"},
      {"maze too small",
       [](json& j) {
         j["size"] = {5, 20};
       },
       "does not fit a 5x20 maze"},
      {"absurd size",
       [](json& j) {
         j["size"] = {100000, 20};
       },
       "not a maze size"},
      {"missing count", [](json& j) { j.erase("roomCount"); }, "\"roomCount\" must be an integer"},
      {"size not a pair", [](json& j) { j["size"] = {20}; }, "\"size\" must be an array of two integers"},
      {"unknown template", [](json& j) { j["roomTemplates"][1] = "NoSuchRoom"; }, "\"NoSuchRoom\" cannot be loaded"},
      {"escaping template name", [](json& j) { j["roomTemplates"][1] = "../MazeConfig"; }, "cannot be loaded"},
      {"door inside the room",
       [](json& j) {
         // Centre (1, 1) plus (1, 0) is cell (2, 1), the room's own last column.
         j["roomTemplates"][1]["passes"][1]["offset"] = {1, 0};
       },
       "door slot 1 offset (1, 0)"},
      {"door at a corner",
       [](json& j) {
         // This lands on cell (3, 3), which touches the room only diagonally and so borders no
         // side.
         j["roomTemplates"][1]["passes"][0]["offset"] = {2, 2};
       },
       "door slot 0 offset (2, 2)"},
      {"door too far out",
       [](json& j) {
         // Cell (1, 4) is one row beyond the cells that border the top side. Editing template 0
         // also shows that the start room is checked.
         j["roomTemplates"][0]["passes"][0]["offset"] = {0, 3};
       },
       "\"Start\": door slot 0"},
      {"no door slots", [](json& j) { j["roomTemplates"][1]["passes"] = json::array(); },
       "\"Small\" has no door slots"},
      // Numbers past INT64_MAX once wrapped: this offset read as (-2, 0), a good door slot.
      {"door offset past 64 bits",
       [](json& j) {
         j["roomTemplates"][1]["passes"][1]["offset"] = {18446744073709551614ull, 0};
       },
       "door slot: \"offset\" is out of range"},
      // These once overflowed 32-bit sums while being checked.
      {"door offset at the int limit",
       [](json& j) {
         j["roomTemplates"][1]["passes"][1]["offset"] = {2147483647, 0};
       },
       "door slot 1 offset (2147483647, 0)"},
      {"template at the int limit",
       [](json& j) {
         j["roomTemplates"][1]["size"] = {2147483647, 3};
         // In a room this wide the slot (2, 0) would lie inside and could be refused first, so
         // only the top slot stays and the size is the sole fault.
         j["roomTemplates"][1]["passes"] = {{{"offset", {0, 2}}}};
       },
       "does not fit a 20x20 maze"},
      {"count past 64 bits", [](json& j) { j["roomCount"] = 18446744073709551615ull; },
       "\"roomCount\" is out of range"},
      // A million rooms once placed 66 and took half a minute to build.
      {"a million rooms", [](json& j) { j["roomCount"] = 1000000; },
       "roomCount is 1000000: it must be a whole number in [3, 64]"},
      {"more lift parts than tasks", [](json& j) { j["_liftPartsCount"] = 7; },
       "_liftPartsCount is 7: it must be a whole number in [0, 6]"},
  };
  test::TestClient client({.name = "maze-test"});
  for (const Case& c : cases) {
    json j = GoodConfig();
    c.edit(j);
    auto config = ParseMazeConfig(j, client.app().Resources());
    // A fault may surface while parsing or while validating, so the error comes from whichever
    // step refused. If both accept, the text is empty and the search below fails the case.
    std::string error = config ? ValidateMazeConfig(*config).Error() : config.Error();
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
  // The unedited base must pass both steps; otherwise the refusals above could come from the base
  // and not from the edits.
  auto good = ParseMazeConfig(GoodConfig(), client.app().Resources());
  ASSERT_TRUE(good) << good.Error();
  auto valid = ValidateMazeConfig(*good);
  EXPECT_TRUE(valid) << valid.Error();
  EXPECT_EQ(valid.Error(), "");
}

TEST(MazeConfig, TemplatesByNameComeFromTheAssets) {
  test::TestClient client({.name = "maze-test"});
  json j = GoodConfig();
  // A string entry makes the parser fetch the template, its size and its door slots from the
  // assets.
  j["roomTemplates"][1] = "Room6x6";
  auto config = ParseMazeConfig(j, client.app().Resources());
  ASSERT_TRUE(config) << config.Error();
  EXPECT_EQ(config->roomTemplates[1].Name, "Room6x6");
  EXPECT_EQ(config->roomTemplates[1].Size, Int2(6, 6));
  EXPECT_FALSE(config->roomTemplates[1].Passes.empty());
}

TEST(MazeConfig, AToolRunAppliesItsOverridesBeforeValidating) {
  test::TestClient client({.name = "maze-test"});
  const Resources& resources = client.app().Resources();
  // An empty path falls back to the production configuration, and empty overrides change nothing.
  auto production = LoadMazeConfig(resources, {}, {});
  ASSERT_TRUE(production) << production.Error();
  EXPECT_EQ(production->size, LoadMazeConfig(resources, kMazeConfigResource)->size);

  TempDirectory dir;
  json tooFew = GoodConfig();
  tooFew["roomCount"] = 2;
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(dir.path() / "few.json") << tooFew.dump();
  std::ofstream(dir.path() / "broken.json") << "{\"size\": [20,";
  auto refused = LoadMazeConfig(resources, dir.path() / "few.json", {});
  EXPECT_EQ(refused.Error(), "impossible configuration: roomCount is 2: the hallways need at least three rooms");
  // The same file that was just refused passes here, because roomCount 4 replaces its 2 before the
  // minimum of three is checked.
  auto mended = LoadMazeConfig(resources, dir.path() / "few.json", {.size = Int2{30, 25}, .roomCount = 4});
  ASSERT_TRUE(mended) << mended.Error();
  EXPECT_EQ(mended->size, Int2(30, 25));
  EXPECT_EQ(mended->roomCount, 4);
  auto broken = LoadMazeConfig(resources, dir.path() / "broken.json", {});
  EXPECT_EQ(broken.Error(), (dir.path() / "broken.json").string() + " is not valid JSON");
}

TEST(MazeLayout, GenerateRefusesAnInvalidConfiguration) {
  MazeLayout layout;
  // MakeConfig sets one special room, and the only template is used up by it, so no common
  // template remains.
  MazeConfig config = test::MakeConfig({20, 20}, 5, {test::MakeTemplate("Start", {3, 3})});
  layout.SetConfig(config);
  Random source(1);
  // SetConfig reports nothing, so the refusal has to come from Generate, before any room is
  // placed.
  auto generated = layout.Generate(source);
  EXPECT_FALSE(generated);
  EXPECT_NE(generated.Error().find("at least one more template"), std::string::npos) << generated.Error();
  EXPECT_TRUE(layout.Rooms().empty());
}

}  // namespace
}  // namespace doz
