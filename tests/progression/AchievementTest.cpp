/*
 * Follows achievements through their cycle against a saved profile: activated up to the number of
 * free lootbox slots, counted up to a required amount, then traded for a lootbox and a higher
 * level. Tests that need a certain progress write it with PlayerData and then call
 * LoadAchievements, because the fixture has already built its manager. Results are read both from
 * the manager and from the stored profile. Most cases run on a small table defined here, while the
 * last one builds the manager on its default data.
 */
#include <gtest/gtest.h>

#include "progression/AchievementManager.h"
#include "progression/LootboxManager.h"
#include "progression/PlayerData.h"
#include "tests/support/ProfileClient.h"

namespace doz::test {
namespace {

// The numbers are the base amount and the maximum level. The required amount is the base times the
// level: KEYS at level 2 needs 5 * 2 = 10. LIFT_PARTS stops at level 2, so one level-up takes it
// to its maximum.
std::vector<AchievementData> Data() {
  return {{AchievementType::GAME_START, "", "achievement_GAME_START", 3, 10},
          {AchievementType::ZOMBIE_KILLS, "", "achievement_ZOMBIE_KILLS", 10, 10},
          {AchievementType::LIFT_PARTS, "", "achievement_LIFT_PARTS", 3, 2},
          {AchievementType::KEYS, "", "achievement_KEYS", 5, 10}};
}

// Keeps the order of the list, so the comparisons below also check the order of activation.
std::vector<AchievementType> Types(const std::vector<Achievement*>& list) {
  std::vector<AchievementType> out;
  for (auto* a : list) out.push_back(a->achieveType);
  return out;
}

// The client comes first because the manager lives in its app. The plain pointer is good for as
// long as that app's run lasts.
struct Fixture {
  ProfileClient c;
  AchievementManager* m;
  explicit Fixture(std::vector<AchievementData> data = Data()) {
    m = &c.app().CreateGameObject("Achievements").AddComponent<AchievementManager>(std::move(data));
  }
};

TEST(AchievementManager, ActivationNeverExceedsTheFreeLootboxSlots) {
  Fixture f;
  using T = AchievementType;
  f.m->ActivateAchievements(3 - 3);  // three boxes held
  EXPECT_TRUE(f.m->GetActive().empty());
  f.m->ActivateAchievements(1);
  EXPECT_EQ(Types(f.m->GetActive()), (std::vector<T>{T::GAME_START}));
  // The argument is a total that the already active ones count against: with one active, 2 adds
  // just one more.
  f.m->ActivateAchievements(2);
  EXPECT_EQ(Types(f.m->GetActive()), (std::vector<T>{T::GAME_START, T::ZOMBIE_KILLS}));
  f.m->ActivateAchievements(2);  // quota 0
  EXPECT_EQ(f.m->GetActive().size(), 2u);
  // The quota is 9 - 2 = 7, but two achievements are left to activate.
  f.m->ActivateAchievements(9);  // only four exist
  EXPECT_EQ(f.m->GetActive().size(), 4u);
  // Saved: a new manager in the next run reads the same.
  f.c.Restart();
  // Read through the new manager from here on, since f.m was made in the earlier run.
  auto& again = f.c.app().CreateGameObject("Achievements").AddComponent<AchievementManager>(Data());
  EXPECT_EQ(again.GetActive().size(), 4u);
}

TEST(AchievementManager, CountingStopsAtTheRequiredAmountAndShowsTheNoticeOnce) {
  Fixture f;
  PlayerData::SaveAchievement({nullptr, AchievementType::KEYS, 2, 0, true});
  // The manager was built before this state was saved, so it has to load again to see level 2 and
  // the active flag.
  f.m->LoadAchievements();
  Achievement* keys = f.m->GetAchievement(AchievementType::KEYS);
  EXPECT_EQ(keys->RequiredAmount(), 10);
  int notices = 0, refreshes = 0;
  auto n = f.m->NewAchievementEvent.Subscribe([&](const Achievement& a) {
    ++notices;
    EXPECT_EQ(a.achieveType, AchievementType::KEYS);
  });
  auto r = f.m->ProgressChangedEvent.Subscribe([&](const std::vector<Achievement*>&) { ++refreshes; });
  // Nine counts leave it at 9 of 10, one short of the notice.
  for (int i = 0; i < 9; ++i) f.m->HandleAchievementAction(AchievementType::KEYS);
  EXPECT_EQ(notices, 0);
  f.m->HandleAchievementAction(AchievementType::KEYS);
  EXPECT_EQ(notices, 1);
  f.m->HandleAchievementAction(AchievementType::KEYS);
  EXPECT_EQ(keys->currentAmount, 10);
  EXPECT_EQ(notices, 1);
  // Eleven calls but ten refreshes: the one made after the amount was reached changes nothing and
  // raises no event.
  EXPECT_EQ(refreshes, 10);
  EXPECT_EQ(PlayerData::LoadAchievement(AchievementType::KEYS).currentAmount, 10);
  // Inactive achievements do not count.
  f.m->HandleAchievementAction(AchievementType::GAME_START);
  EXPECT_EQ(f.m->GetAchievement(AchievementType::GAME_START)->currentAmount, 0);
}

TEST(AchievementManager, CollectingPaysOneLootboxEachUpToTheCap) {
  Fixture f;
  auto& lootboxes =
      f.c.app().CreateGameObject("Lootboxes").AddComponent<LootboxManager>(std::vector<std::unique_ptr<RewardItem>>{});
  PlayerData::SaveAchievement({nullptr, AchievementType::GAME_START, 1, 3, true});
  PlayerData::SaveAchievement({nullptr, AchievementType::KEYS, 1, 5, true});
  f.m->LoadAchievements();
  // At level 1 the base amounts 3 and 5 are the required ones, so both are exactly complete.
  EXPECT_EQ(Types(f.m->GetCompleted()),
            (std::vector<AchievementType>{AchievementType::GAME_START, AchievementType::KEYS}));
  f.m->LevelUpAllCompleted();
  EXPECT_EQ(lootboxes.LootboxAmount(), 3);  // 2 + 2, capped
  Achievement stored = PlayerData::LoadAchievement(AchievementType::KEYS);
  // KEYS still goes up a level and starts again from 0, inactive, although the cap left no room
  // for the full payment.
  EXPECT_EQ(stored.level, 2);
  EXPECT_EQ(stored.currentAmount, 0);
  EXPECT_FALSE(stored.isActive);
  EXPECT_TRUE(f.m->GetCompleted().empty());
}

TEST(AchievementManager, AnAchievementAtItsMaximumLevelIsNeverActiveAgain) {
  Fixture f;
  PlayerData::SaveAchievement({nullptr, AchievementType::LIFT_PARTS, 1, 2, true});
  f.m->LoadAchievements();
  // Takes the progress from 2 to the required 3, which completes level 1.
  f.m->HandleAchievementAction(AchievementType::LIFT_PARTS);
  f.m->LevelUpAllCompleted();  // to level 2 = its maximum
  f.m->ActivateAchievements(3);
  // LIFT_PARTS is passed over without using up a slot, so the three slots go to the other three,
  // in table order.
  EXPECT_EQ(Types(f.m->GetActive()),
            (std::vector<AchievementType>{AchievementType::GAME_START, AchievementType::ZOMBIE_KILLS,
                                          AchievementType::KEYS}));
  EXPECT_TRUE(f.m->GetAchievement(AchievementType::LIFT_PARTS)->IsMaxLevel());
}

TEST(AchievementManager, ATypeWithoutDataIsReportedAndChangesNothing) {
  auto data = Data();
  // Relies on KEYS being the last row of Data().
  data.pop_back();  // no KEYS data
  Fixture f(data);
  f.m->ActivateAchievements(3);
  EXPECT_EQ(f.m->GetActive().size(), 3u);
  f.m->HandleAchievementAction(AchievementType::KEYS);
  EXPECT_TRUE(f.c.app().Log().Contains("Achievement of type KEYS not found!"));
}

TEST(AchievementManager, TheShippedDataCoversTheFourTypesAndALaterDuplicateRemovesItself) {
  ProfileClient c;
  auto& m = c.app().CreateGameObject("Achievements").AddComponent<AchievementManager>();
  for (int t = 0; t < AchievementTypeCount; ++t) {
    const AchievementData* d = m.GetAchieveData(static_cast<AchievementType>(t));
    // An assertion that ends the test, since the lines below read through this pointer.
    ASSERT_NE(d, nullptr) << t;
    EXPECT_GE(d->baseAmount, 1);
    // A maximum of at least 2 leaves room for one level-up from level 1.
    EXPECT_GE(d->maxLevel, 2);
    EXPECT_FALSE(d->taskLocalizationKey.empty());
  }
  c.app().CreateGameObject("Achievements2").AddComponent<AchievementManager>();
  // The duplicate is looked for after a frame has run, which gives its removal time to take
  // effect. The first manager must still be the instance then.
  c.app().Tick(0.02f);
  EXPECT_EQ(AchievementManager::Instance(), &m);
  EXPECT_EQ(c.app().Find("Achievements2"), nullptr);
}

}  // namespace
}  // namespace doz::test
