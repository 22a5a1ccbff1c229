/*
 * Runs the caged player's wait for release: a timer counts up to releaseTime, and reaching it
 * unlocks the cage. Pressing a release button adds to the timer, while spending a key ends the
 * wait at once. Show starts a round and Hide ends it; all ways out go through Release, and _shown
 * keeps late clicks and callbacks from acting on a finished round.
 */
#include "maze/CagePanel.h"

#include <algorithm>

#include "engine/App.h"
#include "maze/CageReleaseButton.h"
#include "session/MatchPorts.h"

namespace doz {

CagePanel* CagePanel::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<CagePanel>() : nullptr;
}

void CagePanel::Awake() { app().SetInstance<CagePanel>(this); }
void CagePanel::OnDestroy() { app().ClearInstance<CagePanel>(this); }

float CagePanel::ReleaseProgress() const {
  // A release time of zero counts as complete, which also avoids dividing by zero.
  return _tuning.releaseTime > 0 ? std::clamp(_timer / _tuning.releaseTime, 0.0f, 1.0f) : 1.0f;
}

void CagePanel::Show() {
  // Ends an earlier round first, so its delayed button cannot appear in this one.
  Hide();
  _shown = true;
  _timer = 0;
  IMatchController* match = MatchController::Find(app());
  bool hasKey = match && match->KeysAmount() > 0;
  _keyButtonShown = hasKey;
  for (auto& b : _releaseButtons)
    if (CageReleaseButton* button = b.Get()) button->Init(*this, _tuning.buttonShowTime);
  if (!hasKey)
    ShowRandomButton();
  else if (isActiveAndEnabled())
    _delayRoutine = StartRoutine(ShowButtonLater());
}

Routine CagePanel::ShowButtonLater() {
  co_await Wait(_tuning.showButtonsDelayIfKey);
  // The routine has passed its wait, so its id is cleared and Hide will not try to stop it.
  _delayRoutine = 0;
  if (_shown) ShowRandomButton();
}

void CagePanel::Hide() {
  // Cleared before the buttons are hidden, so that an OnButtonHide call arriving from them brings
  // up no new button.
  _shown = false;
  _keyButtonShown = false;
  if (_delayRoutine) StopRoutine(std::exchange(_delayRoutine, 0));
  for (auto& b : _releaseButtons)
    if (CageReleaseButton* button = b.Get()) button->Hide();
}

void CagePanel::LateUpdate() {
  if (!_shown) return;
  _timer += app().Time().deltaTime();
  if (_timer >= _tuning.releaseTime) Release();
}

void CagePanel::Release() {
  // Hidden first: the unlock may reopen nothing, but must not find the game still running.
  Hide();
  if (IMatchController* match = MatchController::Find(app())) match->UnlockCage();
}

void CagePanel::OnKeyButtonClick() {
  // Release clears _shown, so a second click on the key button costs no second key.
  if (!_shown) return;
  IMatchController* match = MatchController::Find(app());
  if (!match || match->KeysAmount() <= 0) return;
  match->SetKeysAmount(match->KeysAmount() - 1);
  Release();
}

void CagePanel::OnReleaseButton() {
  if (!_shown) return;
  // The boost is used as a fraction of the whole time: with 0.1 and a release time of 20 seconds,
  // a press adds 2 seconds.
  _timer += _tuning.buttonBoostPercent * _tuning.releaseTime;
  if (_timer >= _tuning.releaseTime) Release();
}

void CagePanel::OnButtonHide() {
  if (_shown) ShowRandomButton();
}

void CagePanel::ShowRandomButton() {
  if (_releaseButtons.empty()) return;
  auto at = static_cast<size_t>(app().Random().Range(0, static_cast<int32_t>(_releaseButtons.size())));
  if (CageReleaseButton* button = _releaseButtons[at].Get()) button->Show();
}

}  // namespace doz
