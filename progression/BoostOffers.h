#pragma once
// The rules of the menu's boost offers (the single-boost panel, the
// boost-pack panel shown at most once a day, the offer before play) and of
// the in-match boost indicator.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "progression/BoostManager.h"
#include "services/IShowAd.h"

namespace doz {

// One view of the single-boost panel.
class SingleBoostOffer : public Component, public IShowAd {
 public:
  explicit SingleBoostOffer(BoostType type) : _type(type) {}
  BoostType Type() const { return _type; }
  // The watch button while the boost is not running, else the not-available mark.
  bool ShowsWatchButton() const { return !BoostManager::HasBoost(_type); }
  void Watch();
  void OnAdShown() override;
  // Raised when the view should redraw.
  std::function<void()> onChanged;

 private:
  BoostType _type;
};

struct BoostPackPanelConfig {
  float showTime = 5.0f;
  float closeButtonDelay = 2.0f;
  std::vector<std::vector<BoostType>> packs;
};

class BoostPackPanel : public Component, public IShowAd {
 public:
  explicit BoostPackPanel(BoostPackPanelConfig config) : _config(std::move(config)) {}

  // Stores now as BoostPacksTime; `onHidden` runs however the panel is hidden.
  void Show(std::function<void()> onHidden);
  // The panel calls it every frame: the close button delay and the countdown.
  void Tick(float deltaTime);
  void Close() { Hide(); }

  bool IsShown() const { return _shown; }
  bool CloseButtonShown() const { return _closeButtonShown; }
  // Remaining fraction of the show time.
  float Progress() const;
  // "0:0{0}" with the remaining seconds taken up to the next whole number.
  std::string TimerText() const;
  // The watch button unless every boost of the pack already runs.
  bool PackShowsWatchButton(size_t pack) const;
  void WatchPack(size_t pack);
  void OnAdShown() override;
  const BoostPackPanelConfig& Config() const { return _config; }

 private:
  void Hide();

  BoostPackPanelConfig _config;
  bool _shown = false;
  bool _closeButtonShown = false;
  float _closeTimer = 0;
  float _countdown = 0;
  std::optional<size_t> _pendingPack;
  std::function<void()> _onHidden;
};

// What a play button of the start panel does before its normal work.
enum class PlayOffer { Proceed, ShowBoostPacks, ShowSingleBoosts };
PlayOffer OfferBeforePlay();
// The menu or the match scene started: the offer may come once more.
void ResetBoostOffer();

// The in-match indicator of one boost: "mm:ss" left while it runs, none when not.
std::optional<std::string> BoostIndicatorText(BoostType type);
bool IsBoostIndicatorVisible();

}  // namespace doz
