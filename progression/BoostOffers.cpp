/*
 * Decides what the boost offers show and grants boosts for rewarded videos. Watch and WatchPack
 * only ask for the video; the activation time is stored in OnAdShown, so without an ads manager
 * nothing is granted. The pack panel runs from Show through Tick to Hide and remembers the
 * requested pack meanwhile. OfferBeforePlay lets one offer through, then none until
 * ResetBoostOffer.
 */
#include "progression/BoostOffers.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/App.h"
#include "engine/WallClock.h"
#include "progression/PlayerData.h"
#include "services/AdsManager.h"

namespace doz {

namespace {
void AskForRewardedVideo(Ref<IShowAd> requester) {
  if (AdsManager* ads = AdsManager::Instance()) ads->ShowRewardedVideo(requester);
}
}  // namespace

void SingleBoostOffer::Watch() { AskForRewardedVideo(this); }

void SingleBoostOffer::OnAdShown() {
  {
    // The change ends with this block, before onChanged makes the view redraw.
    auto change = PlayerData::BeginChange();
    BoostManager::SetBoostTime(_type, WallClock::Current().Now());
    BoostManager::SetIsAnyAdWatched(true);
  }
  if (onChanged) onChanged();
}

void BoostPackPanel::Show(std::function<void()> onHidden) {
  BoostManager::SetBoostPacksTime(WallClock::Current().Now());
  _onHidden = std::move(onHidden);
  _shown = true;
  _countdown = _config.showTime;
  _closeTimer = _config.closeButtonDelay;
  _closeButtonShown = false;
  // A pack asked for in an earlier showing must not be granted in this one.
  _pendingPack.reset();
}

void BoostPackPanel::Tick(float deltaTime) {
  if (!_shown) return;
  // Both timers run side by side: with the default 5 and 2 seconds, the button appears when 3
  // seconds remain.
  if (!_closeButtonShown) {
    _closeTimer -= deltaTime;
    if (_closeTimer <= 0) _closeButtonShown = true;
  }
  _countdown -= deltaTime;
  if (_countdown <= 0) {
    _countdown = 0;
    Hide();
  }
}

float BoostPackPanel::Progress() const { return _config.showTime > 0 ? _countdown / _config.showTime : 0.0f; }

// With 4.2 seconds left it reads "0:05". The fixed zero suits show times of up to 9 seconds.
std::string BoostPackPanel::TimerText() const {
  return fmt::format("0:0{}", static_cast<int>(std::ceil(std::max(_countdown, 0.0f))));
}

// False for an unknown or empty pack, which makes WatchPack ignore it too.
bool BoostPackPanel::PackShowsWatchButton(size_t pack) const {
  if (pack >= _config.packs.size()) return false;
  for (BoostType b : _config.packs[pack])
    if (!BoostManager::HasBoost(b)) return true;
  return false;
}

void BoostPackPanel::WatchPack(size_t pack) {
  if (!_shown || !PackShowsWatchButton(pack)) return;
  _pendingPack = pack;
  AskForRewardedVideo(this);
}

void BoostPackPanel::OnAdShown() {
  // _shown is not tested: if the countdown hid the panel during the video, the pack is still
  // granted and Hide does nothing.
  if (!_pendingPack || *_pendingPack >= _config.packs.size()) return;
  // One moment for the whole pack; running ones restart from it.
  DateTime now = WallClock::Current().Now();
  {
    auto change = PlayerData::BeginChange();
    for (BoostType b : _config.packs[*_pendingPack]) BoostManager::SetBoostTime(b, now);
  }
  _pendingPack.reset();
  Hide();
}

void BoostPackPanel::Hide() {
  if (!_shown) return;
  _shown = false;
  // The callback is moved out before it runs, so it may call Show again without its new callback
  // being lost.
  if (auto action = std::move(_onHidden)) action();
}

PlayOffer OfferBeforePlay() {
  if (BoostManager::IsAnyAdWatched() || !BoostManager::IsAnyAvailableBoost()) return PlayOffer::Proceed;
  // Set before any ad is watched: here the flag means that the offer was made, and the next call
  // proceeds.
  BoostManager::SetIsAnyAdWatched(true);
  return BoostManager::IsBoostPacksAvailable() ? PlayOffer::ShowBoostPacks : PlayOffer::ShowSingleBoosts;
}

void ResetBoostOffer() { BoostManager::SetIsAnyAdWatched(false); }

std::optional<std::string> BoostIndicatorText(BoostType type) {
  float left = 0;
  if (!BoostManager::HasBoost(type, left)) return std::nullopt;
  // Rounded down: 359.7 seconds read "05:59", and the last part of a second reads "00:00".
  int total = static_cast<int>(std::floor(left));
  return fmt::format("{:02}:{:02}", total / 60, total % 60);
}

bool IsBoostIndicatorVisible() { return !BoostManager::GetActiveBoosts().empty(); }

}  // namespace doz
