/*
 * Checks how the material table is read from JSON and from the resource root, and the Result type
 * that carries either the library or the reason it was refused. The parsing tests feed inline JSON
 * to FromJson, then look entries up by name or search the error text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/Result.h"
#include "engine/Logger.h"
#include "engine/Resources.h"
#include "engine/render/MaterialLibrary.h"

namespace doz {
namespace {

TEST(MaterialLibraryTest, ReadsColoursAndFallsBackToDefault) {
  auto lib = MaterialLibrary::FromJson(nlohmann::json::parse(R"({"materials": [
      {"name": "Default", "color": [0.5, 0.5, 0.5]},
      {"name": "Ghost", "color": [0.6, 0.8, 1.0, 0.35], "emission": [0.1, 0.2, 3.0]}]})"));
  ASSERT_TRUE(lib) << lib.Error();
  EXPECT_FLOAT_EQ(lib->Find("Ghost").color.a, 0.35f);
  EXPECT_FLOAT_EQ(lib->Find("Ghost").emission.z, 3.0f);
  // An unknown name yields the "Default" entry, whose red is 0.5, rather than an error.
  EXPECT_FLOAT_EQ(lib->Find("NoSuchMaterial").color.r, 0.5f);
}

// Each refusal must point to the culprit: by name when the entry has one, otherwise by index. A
// colour channel of 2 is refused, although the test above accepts an emission of 3.
TEST(MaterialLibraryTest, RefusesBadEntriesNamingThem) {
  struct Case {
    const char* json;
    const char* mentions;
  } cases[] = {
      {R"({"materials": 3})", "materials"},
      {R"({"materials": [{"color": [1, 1, 1]}]})", "materials[0]"},
      {R"({"materials": [{"name": "A", "color": [1, 2, 1]}]})", "(A)"},
      {R"({"materials": [{"name": "A", "color": [1, 1]}]})", "(A)"},
      {R"({"materials": [{"name": "A", "emission": [1, 1, 1, 1]}]})", "(A)"},
      {R"({"materials": [{"name": "A"}, {"name": "A"}]})", "twice"},
  };
  for (const auto& c : cases) {
    auto lib = MaterialLibrary::FromJson(nlohmann::json::parse(c.json));
    ASSERT_FALSE(lib) << c.json;
    EXPECT_NE(lib.Error().find(c.mentions), std::string::npos) << lib.Error();
  }
}

TEST(MaterialLibraryTest, ShippedTableLoads) {
  Logger log("test", false);
  Resources resources(Resources::DefaultRoot(), log);
  auto lib = MaterialLibrary::Load(resources);
  ASSERT_TRUE(lib) << lib.Error();
  EXPECT_TRUE(lib->Has("Ghost"));
}

TEST(ResultTest, CarriesValueOrReason) {
  Result<int> ok = 3;
  Result<int> bad = Failure("no");
  EXPECT_TRUE(ok);
  EXPECT_EQ(*ok, 3);
  EXPECT_TRUE(ok.Error().empty());
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.Error(), "no");
  // ToOptional is called on an rvalue and drops the reason, leaving an empty optional.
  EXPECT_FALSE(std::move(bad).ToOptional());
  Result<void> v = Failure("why");
  EXPECT_EQ(v.Error(), "why");
  EXPECT_TRUE(Success());
}

}  // namespace
}  // namespace doz
