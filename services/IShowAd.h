#pragma once
// What a screen that asks for an advertisement implements: the ads front
// calls OnAdShown() when the ad is over (or could not be shown at all).
#include <memory>

namespace doz {

class IShowAd {
 public:
  virtual ~IShowAd() = default;
  virtual void OnAdShown() = 0;

  // Expires with the requester, so a late ad outcome never calls a screen
  // that is gone.
  std::weak_ptr<void> AdToken() const { return _adToken; }

 protected:
  IShowAd() = default;
  IShowAd(const IShowAd&) : IShowAd() {}
  IShowAd& operator=(const IShowAd&) { return *this; }

 private:
  std::shared_ptr<int> _adToken = std::make_shared<int>(0);
};

}  // namespace doz
