/*
 * Tests lootboxes from the weighted draw up to the screen that opens them, plus the shipped prize
 * list. LootboxManager draws a prize, uses up a box and restarts the timer; OpenLootboxScreen
 * turns ticks and taps into those calls and holds the prize back until the reveal. The count and
 * the last opening time live in PlayerData, and cloth ownership in ShopDataManager, so tests
 * arrange and check both there. The screen needs a Tick before a tap, because the tick is what
 * finds the timer run out.
 */
#include <gtest/gtest.h>

#include "player/EquipmentManager.h"
#include "progression/AchievementManager.h"
#include "progression/LootboxManager.h"
#include "progression/OpenLootboxScreen.h"
#include "progression/PlayerData.h"
#include "progression/ShopDataManager.h"
#include "tests/support/ProfileClient.h"

namespace doz::test {
namespace {

// The second argument of each prize is its weight. They add up to 100, so with everything
// available the weights read as percentages. The caller receives ownership and hands it on to the
// manager.
std::vector<std::unique_ptr<RewardItem>> Prizes(const std::string& clothId = "boots02") {
  std::vector<std::unique_ptr<RewardItem>> r;
  r.push_back(std::make_unique<RewardMoney>("money", 70, 250));
  r.push_back(std::make_unique<RewardCloth>("cloth", 20, clothId));
  r.push_back(std::make_unique<RewardBoost>("boost", 10, BoostType::Damage, "boost_Damage"));
  return r;
}

// Builds a manager with three visual slots and a box to open. The client is declared first, so it
// is constructed before the objects made in its app and destroyed after the other members; the raw
// pointers here own nothing.
struct Menu {
  ProfileClient c;
  LootboxManager* manager;
  std::vector<GameObject*> slots;
  explicit Menu(std::vector<std::unique_ptr<RewardItem>> prizes = Prizes()) {
    GameObject& go = c.app().CreateGameObject("Lootboxes");
    manager = &go.AddComponent<LootboxManager>(std::move(prizes));
    for (int i = 0; i < 3; ++i) {
      slots.push_back(&c.app().CreateGameObject("slot" + std::to_string(i)));
      manager->lootboxesVisual.emplace_back(slots.back());
    }
    // OpenLootbox marks this object as open, so it is set before any test opens a box.
    manager->currentLootbox = &c.app().CreateGameObject("Lootbox").AddComponent<Lootbox>();
  }
  int VisibleSlots() const {
    int n = 0;
    // activeSelf adds 0 or 1, which makes the sum the number of slots switched on.
    for (auto* s : slots) n += s->activeSelf();
    return n;
  }
};

TEST(LootboxManager, TheWeightedDrawSkipsUnavailablePrizesInProportion) {
  Menu m;
  // Owning the cloth takes its weight of 20 out of the draw, leaving 70 + 10 = 80 to share.
  ShopDataManager::AddState("boots02", true);  // the cloth is owned
  std::map<std::string, int> counts;
  const int n = 8000;
  for (int i = 0; i < n; ++i) counts[m.manager->GetRandomReward()->sprite]++;
  EXPECT_EQ(counts["cloth"], 0);
  // 70/80 and 10/80; bounds are five standard deviations of the count.
  EXPECT_NEAR(counts["money"], n * 70 / 80, 150);
  // The deviation is sqrt(8000 x 7/8 x 1/8), about 29.6. Five of them make 148, rounded to 150
  // around the expected 7000 and 1000.
  EXPECT_NEAR(counts["boost"], n * 10 / 80, 150);
  EXPECT_EQ(counts["money"] + counts["boost"], n);
}

TEST(LootboxManager, NoDrawablePrizeIsLoggedAndUsesNothingUp) {
  std::vector<std::unique_ptr<RewardItem>> only;
  // The two prizes are ruled out for different reasons: the cloth because it is already owned, the
  // money because its weight is zero.
  only.push_back(std::make_unique<RewardCloth>("cloth", 5, "boots02"));
  only.push_back(std::make_unique<RewardMoney>("zero", 0, 100));
  Menu m(std::move(only));
  ShopDataManager::AddState("boots02", true);
  EXPECT_EQ(m.manager->GetRandomReward(), nullptr);
  EXPECT_TRUE(m.c.app().Log().Contains("There is no reward appropriate for the conditions"));
  EXPECT_FALSE(m.manager->OpenLootbox());
  EXPECT_EQ(PlayerData::LootboxCount(), 2);
  // The opening time is untouched, so a failed draw costs the player neither a box nor a new wait.
  EXPECT_EQ(PlayerData::LastLootboxOpenTime(), DateTime::MinValue());

  auto& screen = m.c.Add<OpenLootboxScreen>(*m.manager);
  screen.Show();
  // This tick makes the screen ready to open, so the tap really reaches the draw and its failure
  // shows as a notice.
  screen.Tick(0.02f);
  screen.TapToPanel();
  EXPECT_TRUE(screen.GetView().noPrizeNotice);
  EXPECT_FALSE(screen.isLootboxOpened);
  EXPECT_EQ(PlayerData::LootboxCount(), 2);
}

TEST(LootboxManager, SlotsFollowTheCountAndAFourthBoxIsLost) {
  Menu m;
  // The slots are brought in line with the stored count of 2 by this call; AddLootbox and
  // OpenLootbox below refresh them without it.
  m.manager->UpdateLootboxesVisual();
  EXPECT_EQ(m.VisibleSlots(), 2);
  EXPECT_EQ(m.manager->AvailableSlots(), 1);
  m.manager->AddLootbox();
  // The third place is already taken, so the count stays at 3 and no error is raised.
  m.manager->AddLootbox();
  EXPECT_EQ(m.manager->LootboxAmount(), 3);
  EXPECT_EQ(m.VisibleSlots(), 3);
  m.manager->HideLootboxes();
  EXPECT_EQ(m.VisibleSlots(), 0);
}

TEST(LootboxManager, OpeningUsesABoxRestartsTheTimerAndActivatesAchievements) {
  Menu m;
  auto& achievements = m.c.app().CreateGameObject("Achievements").AddComponent<AchievementManager>();
  ASSERT_TRUE(m.manager->OpenLootbox());
  EXPECT_TRUE(m.manager->currentLootbox->isOpen);
  EXPECT_EQ(PlayerData::LootboxCount(), 1);
  EXPECT_EQ(m.VisibleSlots(), 1);
  EXPECT_EQ(PlayerData::LastLootboxOpenTime(), TestEpoch());
  ASSERT_NE(m.manager->Reward(), nullptr);
  // Two free slots, no active achievement: the first two types become active.
  auto active = achievements.GetActive();
  // One box is left in three places, which gives two free slots and so two activated achievements,
  // taken in the order of their types.
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0]->achieveType, AchievementType::GAME_START);
  EXPECT_EQ(active[1]->achieveType, AchievementType::ZOMBIE_KILLS);
}

// Fractions are cut off, never rounded up: 599.9 gives "9:59" and not "10:00". Seconds are padded
// to two digits, minutes are not.
TEST(OpenLootboxScreen, FormatTime) {
  const std::pair<float, const char*> cases[] = {
      {65.7f, "1:05"}, {0, "0:00"}, {599.9f, "9:59"}, {545, "9:05"}, {600, "10:00"}};
  for (auto [t, want] : cases) EXPECT_EQ(OpenLootboxScreen::FormatTime(t), want) << t;
}

TEST(OpenLootboxScreen, TapOpensRevealsAfterTwoSecondsAndContinueShowsTheNewTimer) {
  Menu m;
  auto& screen = m.c.Add<OpenLootboxScreen>(*m.manager);
  EXPECT_TRUE(OpenLootboxScreen::IsLootboxButtonVisible());
  screen.EnterFromStartScreen();
  EXPECT_FALSE(screen.GetView().startPanelShown);
  EXPECT_EQ(screen.GetView().amountText, "Lootboxes: 2");
  screen.Tick(0.02f);  // never opened: the timer has run out
  EXPECT_TRUE(screen.isReadyToOpen);
  EXPECT_TRUE(screen.isOnTime);
  EXPECT_FALSE(screen.GetView().watchButton);
  EXPECT_TRUE(screen.GetView().openLabel);

  // The draw is random and may give money, so the balance is noted to show that nothing is paid
  // out before the reveal.
  int moneyBefore = PlayerData::Money();
  screen.TapToPanel();
  EXPECT_TRUE(screen.isLootboxOpened);
  EXPECT_EQ(screen.GetView().amountText, "Lootboxes: 1");
  EXPECT_FALSE(screen.GetView().backButton);
  screen.TapToPanel();  // not ready to continue yet
  EXPECT_TRUE(screen.isLootboxOpened);
  // 1.9 seconds are short of the two-second reveal; the next tick brings the sum to 2.1, and only
  // then is the prize shown.
  screen.Tick(1.9f);
  EXPECT_FALSE(screen.GetView().rewardBlock);
  EXPECT_EQ(PlayerData::Money(), moneyBefore);
  screen.Tick(0.2f);
  EXPECT_TRUE(screen.GetView().rewardBlock);
  EXPECT_TRUE(screen.isReadyToContinue);
  EXPECT_EQ(screen.GetView().rewardTitle, m.manager->Reward()->Text());

  screen.TapToPanel();  // continue
  EXPECT_FALSE(screen.isLootboxOpened);
  EXPECT_FALSE(m.manager->currentLootbox->isOpen);
  EXPECT_TRUE(screen.GetView().panelShown);  // one box left: stays in the view
  // The timer follows the client's clock and not the tick's length: 600 - 0.5 = 599.5, shown as
  // "9:59". Another 60 seconds leave 539.5, shown as "8:59".
  m.c.Clock().Advance(0.5);
  screen.Tick(0.02f);
  EXPECT_EQ(screen.GetView().timer, "9:59");
  EXPECT_TRUE(screen.GetView().watchButton);
  EXPECT_TRUE(screen.GetView().timerText);
  EXPECT_FALSE(screen.isReadyToOpen);
  screen.TapToPanel();  // the timer runs: nothing opens
  EXPECT_FALSE(screen.isLootboxOpened);
  m.c.Clock().Advance(60);
  screen.Tick(0.02f);
  EXPECT_EQ(screen.GetView().timer, "8:59");

  // A watched video opens at once; using the last box leaves the view.
  screen.WatchAd();
  // More than eight minutes were still to run, so the video path does not depend on the timer.
  EXPECT_TRUE(screen.isLootboxOpened);
  screen.Tick(2.0f);
  screen.Continue();
  EXPECT_EQ(PlayerData::LootboxCount(), 0);
  EXPECT_FALSE(screen.GetView().panelShown);
  EXPECT_TRUE(screen.GetView().startPanelShown);
}

TEST(OpenLootboxScreen, AClothPrizeCanBeWornAtOnceAndWearingClosesTheReveal) {
  std::vector<std::unique_ptr<RewardItem>> cloth;
  // A single prize makes the draw certain whatever the seed.
  cloth.push_back(std::make_unique<RewardCloth>("cloth", 1, "boots03"));
  Menu m(std::move(cloth));
  auto& eq = m.c.app().CreateGameObject("Equipment").AddComponent<EquipmentManager>();
  auto& screen = m.c.Add<OpenLootboxScreen>(*m.manager);
  screen.Show();
  screen.Tick(0.02f);
  screen.TapToPanel();
  screen.Tick(2.0f);
  EXPECT_TRUE(screen.GetView().wearButton);
  // Ownership is already recorded at the reveal, before the wear button is pressed; wearing only
  // equips the item and closes the reveal.
  EXPECT_TRUE(ShopDataManager::IsItemBought("boots03"));
  screen.OnWearButton();
  EXPECT_EQ(eq.GetSlotItem(ShopItemType::Shoes)->Id, "boots03");
  EXPECT_FALSE(screen.GetView().rewardBlock);
  EXPECT_FALSE(screen.GetView().wearButton);
  EXPECT_FALSE(screen.isLootboxOpened);
}

TEST(LootboxRewards, TheShippedListLoadsWithEveryKind) {
  ProfileClient c;
  // Without an argument the manager loads the shipped list instead of prizes supplied by the test.
  auto& manager = c.app().CreateGameObject("Lootboxes").AddComponent<LootboxManager>();
  int money = 0, cloth = 0, boost = 0;
  for (auto& r : manager.rewards) {
    EXPECT_GT(r->weight, 0);
    money += dynamic_cast<RewardMoney*>(r.get()) != nullptr;
    boost += dynamic_cast<RewardBoost*>(r.get()) != nullptr;
    if (auto* c2 = dynamic_cast<RewardCloth*>(r.get())) {
      ++cloth;
      // The prize list and the shop data are separate, so each cloth id must be found in the shop;
      // the id is printed when it is not.
      EXPECT_NE(ShopDataManager::ShopData().GetItem(c2->Id()), nullptr) << c2->Id();
    }
  }
  EXPECT_GT(money, 0);
  EXPECT_GT(cloth, 0);
  EXPECT_EQ(boost, BoostTypeCount);
}

}  // namespace
}  // namespace doz::test
