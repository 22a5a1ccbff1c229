#pragma once
// The advertising mediation service as the ads front sees it, and a stand-in
// whose outcomes a test or the desktop build configures.
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace doz {

enum class AdKind { Interstitial, Rewarded };

class IAdMediation {
 public:
  struct Handlers {
    std::function<void(AdKind)> adLoaded;
    std::function<void(const std::string&)> interstitialFailedToShow;
    std::function<void()> interstitialClosed;
    std::function<void(const std::string&)> rewardedFailedToShow;
    std::function<void()> rewardedCompleted;
  };
  virtual ~IAdMediation() = default;
  // Events are delivered on the main thread, from the client's own frame.
  virtual void Initialize(const std::string& managerId, Handlers handlers) = 0;
  virtual bool IsReady(AdKind kind) const = 0;
  virtual void Show(AdKind kind) = 0;
};

// How a shown ad ends.
enum class AdOutcome { Completes, FailsToShow, ClosedEarly };

class MediationStandIn : public IAdMediation {
 public:
  bool interstitialReady = true;
  bool rewardedReady = true;
  AdOutcome outcome = AdOutcome::Completes;

  void Initialize(const std::string& managerId, Handlers handlers) override;
  bool IsReady(AdKind kind) const override;
  void Show(AdKind kind) override;

  // The service has loaded an ad of that kind.
  void LoadAd(AdKind kind);
  // Ends the oldest ad on screen with the configured outcome; false when none.
  bool FinishAd();
  void FinishAllAds() {
    while (FinishAd()) {
    }
  }

  const std::string& ManagerId() const { return _managerId; }
  bool Initialized() const { return _initialized; }
  const std::vector<AdKind>& Shown() const { return _shown; }
  size_t OnScreen() const { return _onScreen.size(); }

 private:
  Handlers _handlers;
  std::string _managerId;
  bool _initialized = false;
  std::vector<AdKind> _shown;
  std::deque<AdKind> _onScreen;
};

}  // namespace doz
