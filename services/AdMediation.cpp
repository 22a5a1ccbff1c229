/*
 * Plays the mediation service without showing anything: Show only queues an ad, and its result
 * reaches the handlers later, when FinishAd takes it off the queue.
 */
#include "services/AdMediation.h"

namespace doz {

void MediationStandIn::Initialize(const std::string& managerId, Handlers handlers) {
  _managerId = managerId;
  _handlers = std::move(handlers);
  _initialized = true;
}

bool MediationStandIn::IsReady(AdKind kind) const {
  return kind == AdKind::Interstitial ? interstitialReady : rewardedReady;
}

void MediationStandIn::Show(AdKind kind) {
  // _shown keeps the full history, while _onScreen holds just the ads still waiting for FinishAd.
  _shown.push_back(kind);
  _onScreen.push_back(kind);
}

void MediationStandIn::LoadAd(AdKind kind) {
  if (_handlers.adLoaded) _handlers.adLoaded(kind);
}

bool MediationStandIn::FinishAd() {
  if (_onScreen.empty()) return false;
  // Removed before a handler runs, so a handler may call Show again; FinishAllAds then ends that
  // new ad too.
  AdKind kind = _onScreen.front();
  _onScreen.pop_front();
  if (kind == AdKind::Interstitial) {
    if (outcome == AdOutcome::FailsToShow) {
      if (_handlers.interstitialFailedToShow) _handlers.interstitialFailedToShow("stand-in: failed to show");
    } else if (_handlers.interstitialClosed) {
      _handlers.interstitialClosed();
    }
  } else {
    // A rewarded video closed before its end reports nothing.
    if (outcome == AdOutcome::FailsToShow) {
      if (_handlers.rewardedFailedToShow) _handlers.rewardedFailedToShow("stand-in: failed to show");
    } else if (outcome == AdOutcome::Completes && _handlers.rewardedCompleted) {
      _handlers.rewardedCompleted();
    }
  }
  return true;
}

}  // namespace doz
