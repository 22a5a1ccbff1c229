#include <gtest/gtest.h>

#include "services/AdsManager.h"
#include "tests/support/TestClient.h"

namespace doz::test {
namespace {

// A screen asking for ads: a component, as the ads front holds it by handle.
struct Requester : Component, IShowAd {
  int shown = 0;
  int* calls = nullptr;  // outlives the requester
  void OnAdShown() override {
    ++shown;
    if (calls) ++*calls;
  }
};

// The subscriptions capture this, so a rig must stay where it was built. As the last member, subs
// is destroyed before the counters and the client. The two raw pointers refer to objects living
// inside the client's app.
struct Ads {
  TestClient c;
  MediationStandIn* service = nullptr;
  AdsManager* ads = nullptr;
  int notReady = 0, failed = 0, closed = 0, loaded = 0;
  std::vector<Subscription> subs;

  explicit Ads(bool withService, bool showStartAd = false, bool development = false) {
    c.app().Device().isDevelopmentEnvironment = development;
    GameObject& go = c.app().CreateGameObject("Ads");
    if (withService) {
      auto s = std::make_unique<MediationStandIn>();
      // The pointer is taken before the move below, which hands the service to the manager and
      // leaves s null.
      service = s.get();
      ads = &go.AddComponent<AdsManager>(std::move(s), "manager-1");
    } else {
      ads = &go.AddComponent<AdsManager>();
    }
    ads->SetShowStartAd(showStartAd);
    subs.push_back(ads->InterstitialAdNotReady.Subscribe([this] { ++notReady; }));
    subs.push_back(ads->InterstitialAdFailedToShow.Subscribe([this] { ++failed; }));
    subs.push_back(ads->InterstitialAdClosed.Subscribe([this] { ++closed; }));
    subs.push_back(ads->AdsLoadedEvent.Subscribe([this] { ++loaded; }));
    // Subscribing has to come before this tick: without a service the manager raises
    // AdsLoadedEvent while starting, and loaded would otherwise stay 0.
    c.app().Tick(0.02f);  // Start
  }
};

TEST(AdsManager, WithoutAServiceEveryRequestIsAnsweredAtOnce) {
  Ads a(false);
  EXPECT_TRUE(a.ads->IsLoaded());
  EXPECT_EQ(a.loaded, 1);
  auto& r = a.c.Add<Requester>();
  a.ads->ShowRewardedVideo(&r);
  a.ads->ShowInterstitial(&r);
  // A null requester is accepted and calls nobody, so r ends at 2 after three requests.
  a.ads->ShowInterstitial(nullptr);
  EXPECT_EQ(r.shown, 2);
}

TEST(AdsManager, TheDevelopmentEnvironmentShowsNoAdsEvenWithAService) {
  // A service is there and a start ad is wanted, yet the development flag outweighs both: the
  // service is not even initialized.
  Ads a(true, true, true);
  EXPECT_TRUE(a.ads->IsLoaded());
  EXPECT_FALSE(a.service->Initialized());
  auto& r = a.c.Add<Requester>();
  a.ads->ShowRewardedVideo(&r);
  EXPECT_EQ(r.shown, 1);
  EXPECT_TRUE(a.service->Shown().empty());
}

TEST(AdsManager, NothingReadyStillCallsTheRequesterBack) {
  Ads a(true);
  EXPECT_TRUE(a.service->Initialized());
  EXPECT_EQ(a.service->ManagerId(), "manager-1");
  EXPECT_FALSE(a.ads->IsLoaded());
  // Both kinds must be unready. With an interstitial ready, the rewarded request would show that
  // in its place, as the fourth case of OutcomesOfShownAds does.
  a.service->interstitialReady = false;
  a.service->rewardedReady = false;
  auto& r = a.c.Add<Requester>();
  a.ads->ShowRewardedVideo(&r);
  EXPECT_EQ(r.shown, 1);
  EXPECT_EQ(a.notReady, 1);
  EXPECT_TRUE(a.service->Shown().empty());
}

// A rewarded ad closed early is the one case that leaves the requester uncalled. The failed and
// closed events belong to interstitials: a rewarded ad that fails raises neither, while an
// interstitial standing in for it does raise closed.
TEST(AdsManager, OutcomesOfShownAds) {
  struct Case {
    AdKind asked;
    bool rewardedReady;
    AdOutcome outcome;
    int wantCalls, wantFailed, wantClosed;
    AdKind wantShown;
  };
  const Case cases[] = {
      {AdKind::Rewarded, true, AdOutcome::Completes, 1, 0, 0, AdKind::Rewarded},
      {AdKind::Rewarded, true, AdOutcome::FailsToShow, 1, 0, 0, AdKind::Rewarded},
      {AdKind::Rewarded, true, AdOutcome::ClosedEarly, 0, 0, 0, AdKind::Rewarded},
      {AdKind::Rewarded, false, AdOutcome::Completes, 1, 0, 1, AdKind::Interstitial},  // interstitial in its place
      {AdKind::Interstitial, true, AdOutcome::FailsToShow, 1, 1, 0, AdKind::Interstitial},
      {AdKind::Interstitial, true, AdOutcome::ClosedEarly, 1, 0, 1, AdKind::Interstitial},
  };
  for (const auto& k : cases) {
    // The index comes from the address of k, so the loop variable has to stay a reference into
    // cases; a copy would give a meaningless number.
    SCOPED_TRACE(static_cast<int>(&k - cases));
    Ads a(true);
    a.service->rewardedReady = k.rewardedReady;
    a.service->outcome = k.outcome;
    auto& r = a.c.Add<Requester>();
    if (k.asked == AdKind::Rewarded)
      a.ads->ShowRewardedVideo(&r);
    else
      a.ads->ShowInterstitial(&r);
    EXPECT_EQ(r.shown, 0);  // nothing before the ad ends
    ASSERT_EQ(a.service->Shown().size(), 1u);
    EXPECT_EQ(a.service->Shown()[0], k.wantShown);
    a.service->FinishAllAds();
    EXPECT_EQ(r.shown, k.wantCalls);
    EXPECT_EQ(a.failed, k.wantFailed);
    EXPECT_EQ(a.closed, k.wantClosed);
  }
}

TEST(AdsManager, TwoRequestsInARowCallBackOnlyTheSecond) {
  Ads a(true);
  auto& first = a.c.Add<Requester>();
  auto& second = a.c.Add<Requester>();
  // The manager remembers one requester at a time, so the second request replaces the first while
  // both ads are still open.
  a.ads->ShowRewardedVideo(&first);
  a.ads->ShowRewardedVideo(&second);
  a.service->FinishAllAds();
  EXPECT_EQ(first.shown, 0);
  EXPECT_EQ(second.shown, 1);  // once: the first ad's outcome has forgotten it
}

TEST(AdsManager, ARequesterThatIsGoneIsNotCalled) {
  Ads a(true);
  // The count is kept outside the requester, which can no longer be read once it is destroyed.
  int calls = 0;
  auto& gone = a.c.Add<Requester>();
  gone.calls = &calls;
  a.ads->ShowRewardedVideo(&gone);
  a.c.app().Destroy(gone.gameObject());
  // Lets the destruction take effect while the ad is still open, so the outcome arrives with its
  // requester gone.
  a.c.app().Tick(0.02f);
  a.service->FinishAllAds();  // must not touch the destroyed requester
  EXPECT_EQ(calls, 0);
}

TEST(AdsManager, TheStartAdIsShownOnlyOnTheFirstInterstitialLoad) {
  Ads a(true, true);
  a.service->LoadAd(AdKind::Rewarded);
  // A rewarded ad alone does not count as loaded; the interstitial decides.
  EXPECT_FALSE(a.ads->IsLoaded());
  a.service->LoadAd(AdKind::Interstitial);
  EXPECT_TRUE(a.ads->IsLoaded());
  EXPECT_EQ(a.loaded, 1);
  a.service->LoadAd(AdKind::Interstitial);
  EXPECT_EQ(a.loaded, 1);
  EXPECT_EQ(a.service->Shown(), std::vector<AdKind>{AdKind::Interstitial});
}

TEST(AdsManager, ALaterDuplicateRemovesItself) {
  Ads a(false);
  a.c.app().CreateGameObject("Ads2").AddComponent<AdsManager>();
  // The second manager takes its whole game object with it during this tick, and Instance() stays
  // with the first.
  a.c.app().Tick(0.02f);
  EXPECT_EQ(AdsManager::Instance(), a.ads);
  EXPECT_EQ(a.c.app().Find("Ads2"), nullptr);
}

}  // namespace
}  // namespace doz::test
