/*
 * Checks what the panel shown after a match pays into the player's profile. Each test starts a
 * client on a fresh data directory, sets a boost if it needs one, opens the panel with money,
 * experience and a multiplier, then triggers the plain or the doubled payout and reads the totals
 * back from PlayerData. A new profile holds 600 money, so expected sums start there. Boosts have
 * to be set before Open, which settles the amounts.
 */
#include <gtest/gtest.h>

#include "progression/BoostManager.h"
#include "progression/MatchReward.h"
#include "progression/PlayerData.h"
#include "services/AdsManager.h"
#include "tests/support/ProfileClient.h"

namespace doz::test {
namespace {

TEST(MatchReward, TheMoneyBoostAddsAGreenBonusAndTheNormalButtonPaysIt) {
  ProfileClient c;
  BoostManager::SetBoostTime(BoostType::Money, c.Clock().Now());
  auto& reward = c.Add<MatchReward>();
  int hidden = 0;
  Subscription sub = reward.Hidden.Subscribe([&] { ++hidden; });
  reward.Open(120, 0, 2.0f);
  EXPECT_EQ(reward.NormalMoneyText(), "120 <color=green>+120</color>");
  EXPECT_EQ(reward.NormalExpText(), "0");
  // The multiplier applies to the boosted sum: (120 + 120) x 2 = 480.
  EXPECT_EQ(reward.DoubleMoneyText(), "480");
  reward.OnNormalButton();
  EXPECT_EQ(PlayerData::Money(), 600 + 240);
  EXPECT_EQ(PlayerData::Experience(), 0);
  EXPECT_EQ(PlayerData::DovedozozChance(), 1);
  EXPECT_EQ(hidden, 1);
  reward.OnNormalButton();  // paid once
  EXPECT_EQ(PlayerData::Money(), 840);
}

// Only the 1.5 case tells truncation from rounding: 101 x 1.5 = 151.5 has to give 151, not 152.
TEST(MatchReward, TheDoubledOfferTruncatesTheMultipliedAmount) {
  const struct {
    float multi;
    int money, want;
  } cases[] = {{2.0f, 120, 240}, {1.5f, 101, 151}, {1.0f, 7, 7}};
  for (auto k : cases) {
    ProfileClient c;
    auto& reward = c.Add<MatchReward>();
    reward.Open(k.money, k.money, k.multi);
    EXPECT_EQ(reward.DoubleMoney(), k.want);
    EXPECT_EQ(reward.DoubleExpText(), std::to_string(k.want));
    reward.OnAdShown();
    EXPECT_EQ(PlayerData::Money(), 600 + k.want);
    // The doubled payout raises the chance by 2, where the plain one raises it by 1.
    EXPECT_EQ(PlayerData::DovedozozChance(), 2);
  }
}

TEST(MatchReward, ADoubledRewardCrossingALevelRaisesTheLevel) {
  ProfileClient c;
  PlayerData::SetExperience(900);
  BoostManager::SetBoostTime(BoostType::Exp, c.Clock().Now());
  auto& reward = c.Add<MatchReward>();
  reward.Open(0, 150, 2.0f);  // (150 + 150) x 2 = 600
  EXPECT_EQ(reward.NormalExpText(), "150 <color=green>+150</color>");
  reward.OnAdShown();
  // 900 + 600 = 1500 passes the 1000 needed at level 0; that threshold is subtracted, which leaves
  // 500.
  EXPECT_EQ(PlayerData::Level(), 1);
  EXPECT_EQ(PlayerData::Experience(), 500);
}

TEST(MatchReward, BoostsAreLookedAtOnlyWhenThePanelOpens) {
  ProfileClient c;
  BoostManager::SetBoostTime(BoostType::Money, c.Clock().Now());
  auto& reward = c.Add<MatchReward>();
  reward.Open(100, 0, 2.0f);
  c.Clock().Advance(1000);  // the boost ends while the panel is open
  reward.OnNormalButton();
  // 600 + (100 + 100): the bonus settled at Open is still paid.
  EXPECT_EQ(PlayerData::Money(), 800);
}

TEST(MatchReward, AVideoClosedEarlyPaysNothingAndLeavesThePanelOpen) {
  ProfileClient c;
  auto mediation = std::make_unique<MediationStandIn>();
  // Ownership moves into AdsManager below, so a raw pointer is kept to set outcomes and finish
  // ads.
  MediationStandIn* ads = mediation.get();
  ads->outcome = AdOutcome::ClosedEarly;
  c.app().CreateGameObject("Ads").AddComponent<AdsManager>(std::move(mediation));
  c.app().Tick(0.02f);
  auto& reward = c.Add<MatchReward>();
  reward.Open(100, 100, 2.0f);
  reward.OnDoubleButton();
  ads->FinishAllAds();
  EXPECT_EQ(PlayerData::Money(), 600);
  EXPECT_TRUE(reward.IsOpen());
  // Trying again, the video fails to show: the doubled reward is paid all the same.
  ads->outcome = AdOutcome::FailsToShow;
  reward.OnDoubleButton();
  ads->FinishAllAds();
  EXPECT_EQ(PlayerData::Money(), 800);
  EXPECT_FALSE(reward.IsOpen());
}

}  // namespace
}  // namespace doz::test
