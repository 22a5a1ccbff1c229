/*
 * Tests the stored player profile: defaults, the level curve, lootbox timer, flags, achievements
 * and what survives a restart. PlayerData is a static front over the key-value store of the
 * current App, so a client must exist before it is called, and some tests write raw keys to the
 * store to see how odd values are read back. Setters save at once and raise change events, which
 * handlers may use to read the profile in the middle of a grant. The last test covers the nickname
 * given to a new player.
 */
#include <gtest/gtest.h>

#include "player/EquipmentManager.h"
#include "progression/BoostManager.h"
#include "progression/PlayerData.h"
#include "progression/ShopDataManager.h"
#include "tests/support/ProfileClient.h"

namespace doz::test {
namespace {

TEST(PlayerData, FreshProfileReadsEveryDefault) {
  ProfileClient c;
  EXPECT_EQ(PlayerData::PlayerName(), "Anon");
  EXPECT_EQ(PlayerData::Money(), 600);
  EXPECT_EQ(PlayerData::Level(), 0);
  EXPECT_EQ(PlayerData::Experience(), 0);
  EXPECT_EQ(PlayerData::LootboxCount(), 2);
  EXPECT_EQ(PlayerData::Language(), 10);
  EXPECT_FLOAT_EQ(PlayerData::LookSense(), 1.0f);
  EXPECT_FALSE(PlayerData::IsNameSet());
  EXPECT_EQ(PlayerData::LastLootboxOpenTime(), DateTime::MinValue());
  // A box never opened has the earliest possible time, so nothing is left to wait for and the
  // first one can be opened at once.
  EXPECT_EQ(PlayerData::LootboxOpenTimeLeft(), 0.0f);
  Achievement a = PlayerData::LoadAchievement(AchievementType::KEYS);
  EXPECT_EQ(a.level, 1);
  EXPECT_EQ(a.currentAmount, 0);
  EXPECT_FALSE(a.isActive);
}

TEST(PlayerData, EverySetterIsDurableAtOnce) {
  ProfileClient c;
  PlayerData::SetMoney(1234);
  PlayerData::SetPlayerName("Tomáš");
  EXPECT_FALSE(c.app().Store().HasPendingWrites());
}

// One row of the level table: the level and grant put in, then the level, leftover experience and
// number of level events expected.
struct LevelCase {
  int level, grant, wantLevel, wantExp, levelEvents;
};

// A level needs 1000 x (level + 1). A grant of 2500 at level 0 takes off 1000 twice and ends at
// level 2 with 500. Were the threshold read again after the first step, the remaining 1500 would
// fall short of level 1's 2000 and the climb would stop there.
TEST(PlayerData, LevelCurveSubtractsTheThresholdOfTheLevelHeldWhenTheGrantArrived) {
  const LevelCase cases[] = {
      {0, 999, 0, 999, 0}, {0, 1000, 1, 0, 1}, {3, 4000, 4, 0, 1}, {0, 2500, 2, 500, 2}, {1, 1999, 1, 1999, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "level " << k.level << " + " << k.grant);
    // A new client for each row keeps the level and experience of the last one out of the next.
    ProfileClient c;
    PlayerData::SetLevel(k.level);
    int levelEvents = 0;
    auto sub = PlayerData::LevelChangedEvent().Subscribe([&] { ++levelEvents; });
    PlayerData::SetExperience(k.grant);
    EXPECT_EQ(PlayerData::Level(), k.wantLevel);
    EXPECT_EQ(PlayerData::Experience(), k.wantExp);
    EXPECT_EQ(levelEvents, k.levelEvents);
  }
  ProfileClient c;
  PlayerData::SetExperience(999);
  // Progress is the share of the current threshold: 999 of 1000.
  EXPECT_FLOAT_EQ(PlayerData::LevelProgress(), 0.999f);
}

TEST(PlayerData, WorkedExampleNotifiesInNestingOrder) {
  ProfileClient c;
  std::vector<std::string> log;
  auto e = PlayerData::ExpChangedEvent().Subscribe([&] { log.push_back("exp"); });
  auto l =
      PlayerData::LevelChangedEvent().Subscribe([&] { log.push_back("level " + std::to_string(PlayerData::Level())); });
  PlayerData::SetExperience(2500);
  // Each subtraction is reported as a change of experience of its own, with the level event in
  // between. The handler reads the level while it is being notified, so the new level must be
  // stored before the event is raised.
  EXPECT_EQ(log, (std::vector<std::string>{"exp", "level 1", "exp", "level 2", "exp"}));
  EXPECT_EQ(PlayerData::Level(), 2);
  EXPECT_EQ(PlayerData::Experience(), 500);
}

TEST(PlayerData, LootboxCountIsClampedAndTheTimerCountsDownFromTenMinutes) {
  ProfileClient c;
  // Values outside 0 to 3 are pulled to the nearer end and not refused.
  PlayerData::SetLootboxCount(5);
  EXPECT_EQ(PlayerData::LootboxCount(), 3);
  PlayerData::SetLootboxCount(-1);
  EXPECT_EQ(PlayerData::LootboxCount(), 0);

  PlayerData::SetLastLootboxOpenTime(c.Clock().Now());
  EXPECT_NEAR(PlayerData::LootboxOpenTimeLeft(), 600.0f, 0.001f);
  c.Clock().Advance(1);
  EXPECT_NEAR(PlayerData::LootboxOpenTimeLeft(), 599.0f, 0.001f);
  // 701 seconds have passed in all, and the remainder stops at 0 instead of going to -101.
  c.Clock().Advance(700);
  EXPECT_EQ(PlayerData::LootboxOpenTimeLeft(), 0.0f);
}

TEST(PlayerData, FlagsAreTrueOnlyForOne) {
  ProfileClient c;
  KeyValueStore& store = c.app().Store();
  // Raw integers bypass the setters. A flag is a comparison with 1, so 2 and -1 read as false,
  // unlike an achievement's isActive, for which anything above zero is true.
  for (int stored : {0, 1, 2, -1}) {
    for (const char* key : {"IsNameSet", "IsLanguageSelected", "IsDovedozozShown", "IsMaskHistory", "IsLiftPartHistory",
                            "IsAnyAdWatched"})
      store.SetInt(key, stored);
    bool want = stored == 1;
    EXPECT_EQ(PlayerData::IsNameSet(), want);
    EXPECT_EQ(PlayerData::IsLanguageSelected(), want);
    EXPECT_EQ(PlayerData::IsDovedozozShown(), want);
    EXPECT_EQ(PlayerData::IsMaskHistory(), want);
    EXPECT_EQ(PlayerData::IsLiftPartHistory(), want);
    EXPECT_EQ(BoostManager::IsAnyAdWatched(), want);
  }
}

TEST(PlayerData, AchievementIsActiveAboveZeroAndIsSavedAsOne) {
  ProfileClient c;
  c.app().Store().SetInt("ZOMBIE_KILLS isActive", 2);
  c.app().Store().SetInt("ZOMBIE_KILLS amount", 7);
  Achievement a = PlayerData::LoadAchievement(AchievementType::ZOMBIE_KILLS);
  EXPECT_TRUE(a.isActive);
  EXPECT_EQ(a.currentAmount, 7);
  // Loading turned the stored 2 into a bool, so saving it back writes 1.
  PlayerData::SaveAchievement(a);
  EXPECT_EQ(c.app().Store().GetInt("ZOMBIE_KILLS isActive"), 1);
  EXPECT_FALSE(c.app().Store().HasPendingWrites());
}

TEST(PlayerData, TheMoneyBoostNeverOverwritesTheMoney) {
  ProfileClient c;
  PlayerData::SetMoney(777);
  // The boost's start and the balance are kept apart although both are called Money; writing
  // either must leave the other as it was.
  BoostManager::SetBoostTime(BoostType::Money, c.Clock().Now());
  EXPECT_EQ(PlayerData::Money(), 777);
  EXPECT_TRUE(BoostManager::HasBoost(BoostType::Money));
  PlayerData::SetMoney(778);
  EXPECT_TRUE(BoostManager::HasBoost(BoostType::Money));
}

TEST(PlayerData, AStoredTimeThatCannotBeReadCountsAsLongPast) {
  ProfileClient c;
  // The text is not in the format the store uses. Reading it logs a message and falls back to the
  // earliest time, so the player is never locked out of a box by a damaged value.
  c.app().Store().SetString("LootboxOpenTime", "14/03/2026 12:00");
  EXPECT_EQ(PlayerData::LastLootboxOpenTime(), DateTime::MinValue());
  EXPECT_EQ(PlayerData::LootboxOpenTimeLeft(), 0.0f);
  EXPECT_TRUE(c.app().Log().Contains("cannot be read"));
}

TEST(PlayerData, ProfileOwnershipAndEquipmentSurviveARestart) {
  ProfileClient c;
  PlayerData::SetPlayerName("NightOwl");
  PlayerData::SetMoney(4321);
  // At level 0 this buys level 1 and leaves 500, the values expected after the restart.
  PlayerData::SetExperience(1500);
  PlayerData::SetLastLootboxOpenTime(c.Clock().Now());
  ShopDataManager::AddState("baseball01", true);
  {
    // The block keeps these references from being used after Restart, when the equipment has to be
    // created anew.
    GameObject& go = c.app().CreateGameObject("Equipment");
    auto& eq = go.AddComponent<EquipmentManager>();
    eq.EquipItem(*ShopDataManager::ShopData().GetItem("baseball01"));
  }
  c.Restart();
  EXPECT_EQ(PlayerData::PlayerName(), "NightOwl");
  EXPECT_EQ(PlayerData::Money(), 4321);
  EXPECT_EQ(PlayerData::Level(), 1);
  EXPECT_EQ(PlayerData::Experience(), 500);
  EXPECT_EQ(PlayerData::LastLootboxOpenTime(), TestEpoch());
  EXPECT_TRUE(ShopDataManager::IsItemBought("baseball01"));
  // The axe was not bought in this test: it counts as owned and fills the weapon slot by default.
  EXPECT_TRUE(ShopDataManager::IsItemBought("axe_0"));
  GameObject& go = c.app().CreateGameObject("Equipment");
  auto& eq = go.AddComponent<EquipmentManager>();
  ASSERT_NE(eq.GetSlotItem(ShopItemType::Hat), nullptr);
  EXPECT_EQ(eq.GetSlotItem(ShopItemType::Hat)->Id, "baseball01");
  EXPECT_EQ(eq.GetSlotItem(ShopItemType::Weapon)->Id, "axe_0");
}

TEST(PlayerData, TwoClientsInOneProcessKeepTheirOwnProfiles) {
  TempDirectory a, b;
  App first(AppConfig{.name = "a", .dataDir = a.path(), .seed = 1});
  App second(AppConfig{.name = "b", .dataDir = b.path(), .seed = 2});
  {
    // The static calls act on whichever App is current, and the scope sets that until its block
    // ends.
    App::CurrentScope s(first);
    PlayerData::SetMoney(1);
  }
  {
    App::CurrentScope s(second);
    EXPECT_EQ(PlayerData::Money(), 600);
    int raised = 0;
    auto sub = PlayerData::MoneyChangedEvent().Subscribe([&] { ++raised; });
    // The subscription was made while the second app was current. With the first made current
    // inside that scope, its change of money must not reach the second's listener.
    App::CurrentScope s1(first);
    PlayerData::SetMoney(2);
    EXPECT_EQ(raised, 0);
  }
}

}  // namespace
}  // namespace doz::test

#include "progression/Nicknames.h"

namespace doz::test {
namespace {

TEST(Nicknames, ANewPlayerGetsOneOfTheShippedNicknamesOnce) {
  ProfileClient c;
  auto names = LoadNicknames(c.app());
  EXPECT_GE(names.size(), 100u);
  // True means that a name was assigned. The second call finds a name already set, returns false
  // and leaves the typed one alone.
  EXPECT_TRUE(EnsurePlayerName(c.app()));
  std::string given = PlayerData::PlayerName();
  EXPECT_NE(std::find(names.begin(), names.end(), given), names.end());
  EXPECT_TRUE(PlayerData::IsNameSet());
  PlayerData::SetPlayerName("Typed");
  EXPECT_FALSE(EnsurePlayerName(c.app()));
  EXPECT_EQ(PlayerData::PlayerName(), "Typed");
}

}  // namespace
}  // namespace doz::test
