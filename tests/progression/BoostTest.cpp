/*
 * Exercises timed boosts and the panels that offer them, each test on its own ProfileClient whose
 * clock the test moves by hand. A boost is kept as the moment it started, so the tests set a
 * start, advance the clock and read the remainder through HasBoost or the indicator text. Two
 * kinds of time are at work: Tick drives a panel's countdown, while the client's clock drives
 * boosts and the daily pack limit. The tests call OnAdShown directly to play the part of a watched
 * video.
 */
#include <gtest/gtest.h>

#include "progression/BoostManager.h"
#include "progression/BoostOffers.h"
#include "tests/support/ProfileClient.h"

namespace doz::test {
namespace {

// Casts every index from 0 to BoostTypeCount - 1, so it relies on the enum values being contiguous
// from zero. Afterwards no boost is left to offer until one runs out.
void RunAllBoosts(WallClock& clock) {
  for (int b = 0; b < BoostTypeCount; ++b) BoostManager::SetBoostTime(static_cast<BoostType>(b), clock.Now());
}

TEST(BoostManager, ABoostRunsForSevenMinutesOfWallClock) {
  ProfileClient c;
  EXPECT_TRUE(BoostManager::GetActiveBoosts().empty());
  EXPECT_TRUE(BoostManager::IsAnyAvailableBoost());
  BoostManager::SetBoostTime(BoostType::Vampirism, c.Clock().Now());
  EXPECT_TRUE(c.app().Log().Contains("boost time set"));
  // The store holds the formatted start moment, not the end, so the remainder has to be worked out
  // from the clock at each query.
  EXPECT_EQ(c.app().Store().GetString("BoostVampirism"), FormatDateTime(TestEpoch()));
  // Seven minutes are 420 seconds, so 419 leave exactly 1.
  c.Clock().Advance(419);
  float left = 0;
  EXPECT_TRUE(BoostManager::HasBoost(BoostType::Vampirism, left));
  EXPECT_NEAR(left, 1.0f, 1e-3f);
  // At exactly 420 seconds the boost is already over: the end moment itself does not count as
  // running.
  c.Clock().Advance(1);
  EXPECT_FALSE(BoostManager::HasBoost(BoostType::Vampirism, left));
  EXPECT_EQ(BoostManager::GetBoostDuration(static_cast<BoostType>(6)), 0.0f);
}

TEST(BoostManager, ActiveBoostsInTypeOrderAndRestartingDoesNotAddTime) {
  ProfileClient c;
  BoostManager::SetBoostTime(BoostType::Exp, c.Clock().Now());
  // Armor starts second but is expected first below, which shows that the list does not follow the
  // order of starting.
  BoostManager::SetBoostTime(BoostType::Armor, c.Clock().Now());
  EXPECT_EQ(BoostManager::GetActiveBoosts(), (std::vector<BoostType>{BoostType::Armor, BoostType::Exp}));
  // 20 of the 420 seconds remain here. Restarting replaces the start moment, so 420 are left
  // afterwards and not 440.
  c.Clock().Advance(400);
  BoostManager::SetBoostTime(BoostType::Exp, c.Clock().Now());
  float left = 0;
  BoostManager::HasBoost(BoostType::Exp, left);
  EXPECT_NEAR(left, 420.0f, 1e-3f);
  RunAllBoosts(c.Clock());
  EXPECT_FALSE(BoostManager::IsAnyAvailableBoost());
}

TEST(BoostManager, BoostsKeepRunningAcrossARestart) {
  ProfileClient c;
  BoostManager::SetBoostTime(BoostType::Damage, c.Clock().Now());
  c.Restart();  // the new client's clock is pinned at the same moment
  // 420 - 100 = 320: the start moment came back from the saved profile, and the restart neither
  // paused nor renewed the boost.
  c.Clock().Advance(100);
  float left = 0;
  EXPECT_TRUE(BoostManager::HasBoost(BoostType::Damage, left));
  EXPECT_NEAR(left, 320.0f, 1e-3f);
}

TEST(BoostOffers, BoostPacksComeAtMostOnceADay) {
  ProfileClient c;
  EXPECT_TRUE(BoostManager::IsBoostPacksAvailable());
  auto& panel = c.Add<BoostPackPanel>(
      BoostPackPanelConfig{.showTime = 5, .closeButtonDelay = 2, .packs = {{BoostType::Damage, BoostType::Armor}}});
  int hidden = 0;
  panel.Show([&] { ++hidden; });
  panel.Close();  // closed without watching anything
  EXPECT_EQ(hidden, 1);
  // Dismissing the panel without a video still uses up the day's offer.
  EXPECT_FALSE(BoostManager::IsBoostPacksAvailable());
  // The limit is a full 24 hours, not a change of date: 86399 seconds are too few and 86400 are
  // enough.
  c.Clock().Advance(24 * 3600 - 1);
  EXPECT_FALSE(BoostManager::IsBoostPacksAvailable());
  c.Clock().Advance(1);
  EXPECT_TRUE(BoostManager::IsBoostPacksAvailable());
}

TEST(BoostOffers, PackPanelTimesItsCloseButtonAndItsCountdown) {
  ProfileClient c;
  auto& panel =
      c.Add<BoostPackPanel>(BoostPackPanelConfig{.showTime = 5, .closeButtonDelay = 2, .packs = {{BoostType::Damage}}});
  int hidden = 0;
  panel.Show([&] { ++hidden; });
  EXPECT_FALSE(panel.CloseButtonShown());
  EXPECT_EQ(panel.TimerText(), "0:05");
  panel.Tick(0.5f);
  EXPECT_EQ(panel.TimerText(), "0:05");  // 4.5 s taken up
  EXPECT_FLOAT_EQ(panel.Progress(), 0.9f);
  // 2.1 seconds have now passed, which is beyond the close button's delay of 2. The 2.9 seconds
  // left are rounded up to "0:03".
  panel.Tick(1.6f);
  EXPECT_TRUE(panel.CloseButtonShown());
  EXPECT_EQ(panel.TimerText(), "0:03");
  // The total of 5.1 seconds exceeds showTime, so the panel hides by itself and reports it; the
  // extra tick below must not report it again.
  panel.Tick(3.0f);
  EXPECT_FALSE(panel.IsShown());
  EXPECT_EQ(hidden, 1);
  panel.Tick(1.0f);
  EXPECT_EQ(hidden, 1);
}

TEST(BoostOffers, WatchingAPackRestartsItsRunningBoostsWithOneMoment) {
  ProfileClient c;
  BoostManager::SetBoostTime(BoostType::Armor, c.Clock().Now());
  c.Clock().Advance(300);
  auto& panel =
      c.Add<BoostPackPanel>(BoostPackPanelConfig{.packs = {{BoostType::Damage, BoostType::Armor}, {BoostType::Armor}}});
  int hidden = 0;
  panel.Show([&] { ++hidden; });
  // One boost that is not running is enough for the button: Damage is idle although Armor still
  // has 120 seconds.
  EXPECT_TRUE(panel.PackShowsWatchButton(0));
  EXPECT_FALSE(panel.PackShowsWatchButton(1));  // all of it already runs
  panel.WatchPack(0);                           // no ads front: nothing happens yet
  EXPECT_FALSE(BoostManager::HasBoost(BoostType::Damage));
  // OnAdShown takes no pack index, so the pack is chosen by the WatchPack call before it. Armor's
  // older start is overwritten, and both boosts then share one start moment.
  panel.OnAdShown();
  EXPECT_EQ(BoostManager::GetBoostTime(BoostType::Damage), c.Clock().Now());
  EXPECT_EQ(BoostManager::GetBoostTime(BoostType::Armor), c.Clock().Now());
  EXPECT_EQ(hidden, 1);
}

TEST(BoostOffers, TheOfferBeforePlayComesOncePerMenuVisit) {
  ProfileClient c;
  EXPECT_EQ(OfferBeforePlay(), PlayOffer::ShowBoostPacks);
  EXPECT_EQ(OfferBeforePlay(), PlayOffer::Proceed);  // second press in the same visit
  ResetBoostOffer();
  // Marks the packs as used for the day, so the offer falls back to single boosts.
  BoostManager::SetBoostPacksTime(c.Clock().Now());
  EXPECT_EQ(OfferBeforePlay(), PlayOffer::ShowSingleBoosts);
  ResetBoostOffer();
  RunAllBoosts(c.Clock());
  EXPECT_EQ(OfferBeforePlay(), PlayOffer::Proceed);
  EXPECT_FALSE(BoostManager::IsAnyAdWatched());  // skipped offers mark nothing
}

TEST(BoostOffers, ASingleBoostViewActivatesItsBoostWhenTheVideoWasWatched) {
  ProfileClient c;
  auto& view = c.Add<SingleBoostOffer>(BoostType::Money);
  int redraws = 0;
  view.onChanged = [&] { ++redraws; };
  EXPECT_TRUE(view.ShowsWatchButton());
  // The video's end starts the boost, which removes the button, records that an ad was watched and
  // raises onChanged once.
  view.OnAdShown();
  EXPECT_FALSE(view.ShowsWatchButton());
  EXPECT_TRUE(BoostManager::IsAnyAdWatched());
  EXPECT_EQ(redraws, 1);
}

TEST(BoostOffers, TheInMatchIndicatorShowsMinutesAndSecondsLeft) {
  ProfileClient c;
  EXPECT_FALSE(IsBoostIndicatorVisible());
  EXPECT_FALSE(BoostIndicatorText(BoostType::Regeneration).has_value());
  BoostManager::SetBoostTime(BoostType::Regeneration, c.Clock().Now());
  EXPECT_EQ(BoostIndicatorText(BoostType::Regeneration), std::optional<std::string>("07:00"));
  // 419.5 seconds left read "06:59": the indicator drops the fraction, where the pack panel rounds
  // up. After 355 more, 64.5 are left and read "01:04".
  c.Clock().Advance(0.5);
  EXPECT_EQ(BoostIndicatorText(BoostType::Regeneration), std::optional<std::string>("06:59"));
  c.Clock().Advance(355);
  EXPECT_EQ(BoostIndicatorText(BoostType::Regeneration), std::optional<std::string>("01:04"));
  EXPECT_TRUE(IsBoostIndicatorVisible());
}

}  // namespace
}  // namespace doz::test
