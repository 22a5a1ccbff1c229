#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "progression/AchievementManager.h"
#include "progression/LootboxManager.h"
#include "progression/PlayerData.h"
#include "progression/ShopDataManager.h"
#include "services/LocalizationManager.h"
#include "services/TextLocalization.h"
#include "session/TaskManager.h"
#include "tests/support/ProfileClient.h"

namespace doz::test {
namespace {

constexpr int kFrench = 14, kItalian = 24, kRussian = 30, kSpanish = 34;

// A table of the test's own making in its own assets folder.
struct Table {
  TempDirectory dir;
  Table() {
    LocalizationData data;
    data.LocalizationItems.push_back({"hello", "Hello", "Привет", "Bonjour", "Hallo", "", "مرحبا", "Olá", "Halo"});
    data.LocalizationItems.push_back(
        {"hello", "Second", "Второй", "Deuxième", "Zweite", "Segundo", "ثاني", "Segundo", "Kedua"});
    data.LocalizationItems.push_back(
        {"title", "ÉCOLE street", "улица ёлки", "élève à l'œuvre", "straße", "año", "", "ação", "jalan"});
    std::ofstream(dir.path() / "LocalizationData.json") << data.ToJson();
  }
};

TEST(LocalizationManager, TheDeviceLanguageAppliesUntilThePlayerPicksOne) {
  Table table;
  ProfileClient c(table.dir.path());
  c.app().Device().systemLanguage = kFrench;
  EXPECT_EQ(LocalizationManager::GetText("hello"), "Bonjour");
  LocalizationManager::SelectLanguage(kRussian);
  EXPECT_EQ(LocalizationManager::GetText("hello"), "Привет");
  c.Restart();
  c.app().Device().systemLanguage = kFrench;
  EXPECT_EQ(LocalizationManager::GetText("hello"), "Привет");
  EXPECT_EQ(LocalizationManager::SelectedButtonCode({10, 14, 30}), kRussian);
}

TEST(LocalizationManager, WithoutALanguageStoreAPickLastsOnlyAsLongAsTheClient) {
  Table table;
  TestClient client({.assetsDir = table.dir.path()});  // no profile layer
  App& app = client.app();
  app.Device().systemLanguage = kFrench;
  EXPECT_EQ(LocalizationManager::GetText("hello"), "Bonjour");
  LocalizationManager::SelectLanguage(kRussian);
  EXPECT_EQ(LocalizationManager::GetText("hello"), "Привет");
  EXPECT_TRUE(app.Log().Contains("No store for the picked language: language 30 is kept until the client ends"));
  EXPECT_FALSE(app.Store().HasKey("Language"));
}

TEST(LocalizationManager, ColumnsAndFallbacks) {
  Table table;
  ProfileClient c(table.dir.path());
  const std::pair<int, const char*> cases[] = {{kItalian, "Hello"}, {kSpanish, ""}, {1, "مرحبا"},  {15, "Hallo"},
                                               {20, "Halo"},        {28, "Olá"},    {10, "Hello"}, {0, "Hello"}};
  for (auto [code, want] : cases) {
    c.app().Device().systemLanguage = code;
    EXPECT_EQ(LocalizationManager::GetText("hello"), want) << code;  // the first of two equal keys
  }
  c.app().Device().systemLanguage = kItalian;
  EXPECT_EQ(LocalizationManager::SelectedButtonCode({10, 14, 30}), 10);
}

TEST(LocalizationManager, AnUnknownKeyIsLoggedAndShownAsItself) {
  Table table;
  ProfileClient c(table.dir.path());
  EXPECT_EQ(LocalizationManager::GetText("noSuchKey"), "noSuchKey");
  EXPECT_TRUE(c.app().Log().Contains("Localization Item with name noSuchKey not found!"));
}

TEST(LocalizationManager, AMissingOrMalformedTableShowsKeys) {
  TempDirectory assets;
  std::ofstream(assets.path() / "LocalizationData.json") << R"({"LocalizationItems":[{"Name": 3}]})";
  ProfileClient c(assets.path());
  EXPECT_EQ(LocalizationManager::GetText("hello"), "hello");
  EXPECT_TRUE(c.app().Log().Contains("LocalizationData is malformed"));
}

TEST(TextLocalization, ShowsTheTextWhenEnabledInCapitalsWhenAsked) {
  Table table;
  ProfileClient c(table.dir.path());
  c.app().Device().systemLanguage = kRussian;
  GameObject& go = c.app().CreateGameObject("Label");
  auto& label = go.AddComponent<TextLocalization>("title", true);
  EXPECT_EQ(label.Text(), "УЛИЦА ЁЛКИ");
  go.SetActive(false);
  LocalizationManager::SelectLanguage(kFrench);
  go.SetActive(true);
  EXPECT_EQ(label.Text(), "ÉLÈVE À L'ŒUVRE");
}

TEST(TextLocalization, UpperCasingCoversTheTableLanguagesAndKeepsOtherBytes) {
  EXPECT_EQ(ToUpperText("straße año ação"), "STRAßE AÑO AÇÃO");
  EXPECT_EQ(ToUpperText("ı ş ł"), "I Ş Ł");
  EXPECT_EQ(ToUpperText("\xff\xfe ok"), "\xff\xfe OK");  // bytes that are not UTF-8 stay
}

// Every key the game's code and data ask for, in all eight columns.
TEST(LocalizationData, TheShippedTableHasEveryKeyInAllEightLanguages) {
  ProfileClient c;
  std::set<std::string> keys = {"lootboxesCountTitle",  "newAchievement",     "lootboxNoReward", "characterHuman",
                                "dovedozozChanceTitle", "dovedozozBlockText", "tutorialHuman"};
  for (auto& item : ShopDataManager::ShopData().Items()) keys.insert(item.NameLocKey);
  auto& achievements = c.app().CreateGameObject("Achievements").AddComponent<AchievementManager>();
  for (auto& d : achievements.achievesData) keys.insert(d.taskLocalizationKey);
  auto& lootboxes = c.app().CreateGameObject("Lootboxes").AddComponent<LootboxManager>();
  for (auto& r : lootboxes.rewards)
    if (auto* b = dynamic_cast<RewardBoost*>(r.get())) keys.insert(b->NameLocalizationKey());
  for (int b = 0; b < BoostTypeCount; ++b)
    keys.insert("boost_" + std::string(BoostTypeName(static_cast<BoostType>(b))));
  for (int s = 0; s < ShopItemTypeCount; ++s)
    keys.insert("shopCategory_" + std::string(ShopItemTypeName(static_cast<ShopItemType>(s))));
  // The match's task list: one task per lift part, then the return to the lift.
  MatchTasks& tasks = MatchTasks::Of(c.app());
  for (auto& task : tasks.itemTasks) keys.insert(task->description);
  keys.insert(tasks.returnToLift->description);
  ASSERT_GT(keys.size(), 40u);

  const LocalizationData& table = LocalizationManager::Data();
  std::set<std::string> seen;
  for (auto& item : table.LocalizationItems) EXPECT_TRUE(seen.insert(item.Name).second) << "repeated " << item.Name;
  for (auto& key : keys) {
    const TextItem* item = table.GetLocalizationItem(key);
    ASSERT_NE(item, nullptr) << key;
    for (int code : {1, 10, 14, 15, 20, 28, 30, 34}) EXPECT_FALSE(item->TextFor(code).empty()) << key << " " << code;
    // Real translations, not English copied over: at most a few columns may agree with English.
    int same = 0;
    for (int code : {1, 14, 15, 20, 28, 30, 34}) same += item->TextFor(code) == item->EnText;
    EXPECT_LE(same, 3) << key;
  }
}

}  // namespace
}  // namespace doz::test
