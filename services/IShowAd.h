#pragma once
// What a screen that asks for an advertisement implements: the ads front
// calls OnAdShown() when the ad is over (or could not be shown at all).
// Requesters are components; the front keeps a Ref<IShowAd>, so a late ad
// outcome never calls a screen that is gone.
namespace doz {

class IShowAd {
 public:
  virtual ~IShowAd() = default;
  virtual void OnAdShown() = 0;

 protected:
  IShowAd() = default;
  IShowAd(const IShowAd&) = default;
  IShowAd& operator=(const IShowAd&) = default;
};

}  // namespace doz
