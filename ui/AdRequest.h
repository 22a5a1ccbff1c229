#pragma once
// Every "watch a video" button of the screens asks through here, so all of
// them behave alike: with the ads front the video is requested and the screen
// is called back when it is over; without one the screen is called back at
// once, as the ads front itself does when it has no service. The player is
// never left without the promised reward because there is no ads service.
#include "engine/Ref.h"
#include "services/IShowAd.h"

namespace doz {

namespace AdRequest {
// The requester is a component implementing IShowAd.
void RewardedVideo(Ref<IShowAd> requester);
void Interstitial(Ref<IShowAd> requester);
}  // namespace AdRequest

}  // namespace doz
