/*
 * Passes the requester on to AdsManager when there is one; otherwise calls its OnAdShown before
 * returning, or does nothing if the Ref is already empty.
 */
#include "ui/AdRequest.h"

#include "services/AdsManager.h"

namespace doz {

namespace AdRequest {

void RewardedVideo(Ref<IShowAd> requester) {
  if (AdsManager* ads = AdsManager::Instance())
    ads->ShowRewardedVideo(requester);
  else if (IShowAd* r = requester.Get())
    r->OnAdShown();
}

void Interstitial(Ref<IShowAd> requester) {
  if (AdsManager* ads = AdsManager::Instance())
    ads->ShowInterstitial(requester);
  else if (IShowAd* r = requester.Get())
    r->OnAdShown();
}

}  // namespace AdRequest

}  // namespace doz
