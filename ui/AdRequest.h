#pragma once
// Every "watch a video" button of the screens asks through here, so all of
// them behave alike: with the ads front the video is requested and the screen
// is called back when it is over; without one the screen is called back at
// once, as the ads front itself does when it has no service. The player is
// never left without the promised reward because there is no ads service.
namespace doz {

class IShowAd;

namespace AdRequest {
void RewardedVideo(IShowAd& requester);
void Interstitial(IShowAd& requester);
}  // namespace AdRequest

}  // namespace doz
