/*
 * Passes ad requests to the mediation service and answers the requester when the service reports
 * back. A request is held in _requester, and the handlers installed by Start lead to
 * CallRequester, which answers and empties that slot. A rewarded request falls back to an
 * interstitial, and an interstitial that is not ready is answered at once. In development the
 * service is never initialized and requests skip it.
 */
#include "services/AdsManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/PersistentInstance.h"

namespace doz {

AdsManager* AdsManager::Instance() { return CurrentInstance<AdsManager>(); }

// The result gates Start and OnDestroy, so a component that did not become the instance neither
// initializes the service nor clears the registration.
void AdsManager::Awake() { _isInstance = ClaimPersistentInstance(*this); }

// The null test comes first and covers the later uses of _manager: code past an IsDevelopment
// check may dereference it.
bool AdsManager::IsDevelopment() const { return !_manager || app().Device().isDevelopmentEnvironment; }

void AdsManager::Start() {
  if (!_isInstance) return;
  if (IsDevelopment()) {
    MarkLoaded();
    return;
  }
  IAdMediation::Handlers h;
  h.adLoaded = [this](AdKind kind) { OnAdLoaded(kind); };
  h.interstitialFailedToShow = [this](const std::string& error) {
    app().Log().Info("Interstitial failed to show: {}", error);
    InterstitialAdFailedToShow.Raise();
    CallRequester();
  };
  h.interstitialClosed = [this] {
    InterstitialAdClosed.Raise();
    CallRequester();
  };
  h.rewardedFailedToShow = [this](const std::string& error) {
    app().Log().Info("Rewarded video failed to show: {}", error);
    CallRequester();
  };
  h.rewardedCompleted = [this] { CallRequester(); };
  _manager->Initialize(_managerId, std::move(h));
}

void AdsManager::OnDestroy() {
  if (_isInstance) app().ClearInstance<AdsManager>(this);
}

void AdsManager::MarkLoaded() {
  if (_isLoadedEventSent) return;
  _isLoadedEventSent = true;
  _isLoaded = true;
  AdsLoadedEvent.Raise();
}

void AdsManager::OnAdLoaded(AdKind kind) {
  // A loaded rewarded video neither raises AdsLoadedEvent nor triggers the start ad.
  if (kind != AdKind::Interstitial) return;
  MarkLoaded();
  if (_showStartAd && !_isStartAdShown) {
    _isStartAdShown = true;
    ShowInterstitial(nullptr);
  }
}

void AdsManager::CallRequester() {
  // The slot is emptied before the call, because OnAdShown may ask for another ad and its new
  // requester must not be wiped afterwards.
  Ref<IShowAd> r = _requester;
  _requester = nullptr;
  if (IShowAd* alive = r.Get()) alive->OnAdShown();
}

void AdsManager::ShowInterstitial(Ref<IShowAd> requester) {
  if (IsDevelopment()) {
    if (IShowAd* r = requester.Get()) r->OnAdShown();
    return;
  }
  _requester = requester;
  if (_manager->IsReady(AdKind::Interstitial)) {
    _manager->Show(AdKind::Interstitial);
    return;
  }
  // Forgotten before the call, so a request made from the callback stands.
  CallRequester();
  InterstitialAdNotReady.Raise();
}

void AdsManager::ShowRewardedVideo(Ref<IShowAd> requester) {
  if (IsDevelopment()) {
    if (IShowAd* r = requester.Get()) r->OnAdShown();
    return;
  }
  _requester = requester;
  if (_manager->IsReady(AdKind::Rewarded))
    _manager->Show(AdKind::Rewarded);
  else
    ShowInterstitial(requester);
}

}  // namespace doz
