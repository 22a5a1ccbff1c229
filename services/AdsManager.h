#pragma once
// The front of the advertising service. A screen asks for an ad and passes
// itself; it is called back when the ad is over. Only a rewarded video closed
// before its end gives no callback: every failure of the service still ends
// with the promised reward.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "services/AdMediation.h"
#include "services/IShowAd.h"

namespace doz {

class AdsManager : public Component {
 public:
  AdsManager() = default;
  explicit AdsManager(std::unique_ptr<IAdMediation> mediation, std::string managerId = "default")
      : _manager(std::move(mediation)), _managerId(std::move(managerId)) {}

  static AdsManager* Instance();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The requester is a component implementing IShowAd (null: no callback).
  void ShowInterstitial(Ref<IShowAd> requester);
  void ShowRewardedVideo(Ref<IShowAd> requester);

  bool IsLoaded() const { return _isLoaded; }
  Event<> AdsLoadedEvent;
  Event<> InterstitialAdFailedToShow;
  Event<> InterstitialAdClosed;
  Event<> InterstitialAdNotReady;

  bool ShowStartAd() const { return _showStartAd; }
  void SetShowStartAd(bool value) { _showStartAd = value; }
  IAdMediation* Mediation() const { return _manager.get(); }

 private:
  // The development environment, or no mediation service: no ads are shown
  // and every request is answered at once.
  bool IsDevelopment() const;
  void OnAdLoaded(AdKind kind);
  void MarkLoaded();
  // Calls the remembered requester (if it still exists) and forgets it.
  void CallRequester();

  bool _showStartAd = false;
  std::unique_ptr<IAdMediation> _manager;
  std::string _managerId;
  Ref<IShowAd> _requester;
  bool _isLoaded = false;
  bool _isLoadedEventSent = false;
  bool _isStartAdShown = false;
  bool _isInstance = false;
};

}  // namespace doz
