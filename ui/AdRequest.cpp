#include "ui/AdRequest.h"

#include "services/AdsManager.h"

namespace doz {

namespace AdRequest {

void RewardedVideo(IShowAd& requester) {
  if (AdsManager* ads = AdsManager::Instance())
    ads->ShowRewardedVideo(&requester);
  else
    requester.OnAdShown();
}

void Interstitial(IShowAd& requester) {
  if (AdsManager* ads = AdsManager::Instance())
    ads->ShowInterstitial(&requester);
  else
    requester.OnAdShown();
}

}  // namespace AdRequest

}  // namespace doz
