/*
 * Drives the lootbox screen as a small state machine over four public flags and a View that the
 * widget draws. Tick turns the stored waiting time into permission to open, while a watched ad
 * opens the box directly. OpenLootbox draws the prize and starts a countdown, Tick then triggers
 * Reveal, which grants the prize, and Continue resets the flags for the next box.
 */
#include "progression/OpenLootboxScreen.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/App.h"
#include "progression/LootboxManager.h"
#include "progression/PlayerData.h"
#include "services/AdsManager.h"
#include "services/LocalizationManager.h"

namespace doz {

std::string OpenLootboxScreen::FormatTime(float seconds) {
  double m = std::floor(seconds / 60.0);
  // Both parts are floored before formatting because {:.0f} rounds: 59.9 seconds would otherwise
  // show as "0:60" instead of "0:59".
  double s = std::floor(seconds - 60.0 * m);
  return fmt::format("{:.0f}:{:02.0f}", m, s);
}

OpenLootboxScreen::OpenLootboxScreen(LootboxManager& manager) : _manager(&manager) {}

bool OpenLootboxScreen::IsLootboxButtonVisible() { return PlayerData::LootboxCount() > 0; }

void OpenLootboxScreen::EnterFromStartScreen() {
  LootboxManager* m = _manager.Get();
  if (!m) return;
  m->ShowOpenLootboxHolder();
  _view.startPanelShown = false;
  Show();
}

void OpenLootboxScreen::UpdateAmountText() {
  LootboxManager* m = _manager.Get();
  if (!m) return;
  _view.amountText = fmt::format("{}: {}", LocalizationManager::GetText("lootboxesCountTitle"), m->LootboxAmount());
}

void OpenLootboxScreen::Show() {
  _view.panelShown = true;
  _view.openLabel = true;
  isLootboxOpened = false;
  UpdateAmountText();
}

void OpenLootboxScreen::Tick(float deltaTime) {
  // Once the wait is over isOnTime latches, so the profile is no longer read each frame until
  // Continue clears the flag.
  if (!isOnTime) {
    float t = PlayerData::LootboxOpenTimeLeft();
    _view.timer = FormatTime(t);
    if (t <= 0) {
      isReadyToOpen = true;
      isOnTime = true;
      _view.watchButton = false;
      _view.timerText = false;
      _view.openLabel = true;
    } else {
      _view.watchButton = true;
      _view.timerText = true;
      _view.openLabel = false;
    }
  }
  if (_revealIn) {
    *_revealIn -= deltaTime;
    if (*_revealIn <= 0) {
      // Cleared before the call, so one opening reveals and grants its prize once.
      _revealIn.reset();
      Reveal();
    }
  }
}

// Between the opening and the reveal neither branch matches, so taps during those two seconds do
// nothing.
void OpenLootboxScreen::TapToPanel() {
  if (isLootboxOpened && isReadyToContinue)
    Continue();
  else if (!isLootboxOpened && isReadyToOpen)
    OpenLootbox();
}

void OpenLootboxScreen::WatchAd() {
  if (AdsManager* ads = AdsManager::Instance())
    ads->ShowRewardedVideo(this);
  else
    OnAdShown();  // no ads front: the promised opening is not withheld
}

void OpenLootboxScreen::OnAdShown() {
  // Stops Tick from bringing back the watch button and the timer on the next frame.
  isOnTime = true;
  _view.watchButton = false;
  OpenLootbox();
}

void OpenLootboxScreen::OpenLootbox() {
  LootboxManager* m = _manager.Get();
  if (!m) return;
  if (isLootboxOpened || !m->IsPlayerHaveLootbox()) return;
  if (!m->OpenLootbox()) {
    // Nothing could be drawn: the box stays, and the player is told.
    _view.noPrizeNotice = true;
    return;
  }
  _view.noPrizeNotice = false;
  // A borrowed pointer: the manager owns the prize, and Continue drops the pointer.
  _prize = m->Reward();
  _view.openLabel = false;
  _view.backButton = false;
  isLootboxOpened = true;
  UpdateAmountText();
  _view.rewardSprite = _prize->sprite;
  _view.timerText = false;
  _revealIn = RevealDelaySeconds;
}

void OpenLootboxScreen::Reveal() {
  // The prize belongs to the manager's list.
  if (!_prize || !_manager.Get()) return;
  _view.rewardBlock = true;
  _view.rewardTitle = _prize->Text();
  _view.wearButton = _prize->CanBeApplied();
  _view.continueLabel = true;
  isReadyToContinue = true;
  _prize->GetReward();
}

void OpenLootboxScreen::OnWearButton() {
  // isReadyToContinue is set by Reveal, so a prize has been granted before it can be applied.
  if (!_prize || !isReadyToContinue) return;
  if (_prize->CanBeApplied()) _prize->Apply();
  Continue();
}

void OpenLootboxScreen::Continue() {
  LootboxManager* m = _manager.Get();
  if (!m) return;
  _view.wearButton = false;
  _view.rewardBlock = false;
  _view.continueLabel = false;
  _view.openLabel = true;
  _view.backButton = true;
  m->CloseLootbox();
  isLootboxOpened = false;
  isReadyToContinue = false;
  isReadyToOpen = false;
  // Makes Tick read the waiting time again; its next call also corrects the watch button and timer
  // set below.
  isOnTime = false;
  _prize = nullptr;
  if (!m->IsPlayerHaveLootbox()) BackToMenu();
  _view.watchButton = true;
  _view.timerText = false;
}

void OpenLootboxScreen::BackToMenu() {
  LootboxManager* m = _manager.Get();
  if (!m) return;
  m->HideOpenLootboxHolder();
  _view.startPanelShown = true;
  _view.panelShown = false;
}

}  // namespace doz
