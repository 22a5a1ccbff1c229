/*
 * Turns a ghost status into the block's text, timer, button state and fill, and turns a press into
 * the solid form. SetStatus stores the status it was given and OnRespawnButton tests that stored
 * value, so a press counts only while the last SetStatus said CanRespawn.
 */
#include "dovedozoz/DovedozozRespawnBlock.h"

#include <cmath>

#include "dovedozoz/DovedozozController.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/ui/Widgets.h"
#include "services/LocalizationManager.h"

namespace doz {

void DovedozozRespawnBlock::Show(bool show) { gameObject().SetActive(show); }

void DovedozozRespawnBlock::OnEnable() {
  // The block's button does one thing: whatever listened before goes.
  if (Button* b = _respawnButton.Get()) {
    b->onClick.Clear();
    _click = b->onClick.Subscribe([this] { OnRespawnButton(); });
  }
}

void DovedozozRespawnBlock::SetStatus(GhostStatus status, float timeLeft, float cooldownProgress) {
  App::CurrentScope scope(app());
  _status = static_cast<int32_t>(status);
  Text* timer = _timerText.Get();
  // Hidden first on each call, so that only the cooldown case shows it.
  if (timer) timer->gameObject().SetActive(false);
  std::string key;
  switch (status) {
    case GhostStatus::GameNotStarted: key = _gameNotStartedLocKey; break;
    case GhostStatus::RespawnCooldown:
      key = _isCooldownLocKey;
      if (timer) {
        timer->gameObject().SetActive(true);
        // lround goes to the nearest second, so 0.4 left reads as 0 while the cooldown still runs.
        timer->SetText(
            fmt::format("{} : {}", LocalizationManager::GetText(_cooldownTimerLockKey), std::lround(timeLeft)));
      }
      break;
    case GhostStatus::PlayersClose:
    case GhostStatus::PlayerSeeYou: key = _playersNearLocKey; break;
    case GhostStatus::CanRespawn: key = _canRespawnLocKey; break;
    default: break;
  }
  if (Text* text = _respawnStatusText.Get())
    text->SetText(key.empty() ? std::string() : LocalizationManager::GetText(key));
  if (Button* b = _respawnButton.Get()) b->SetInteractable(status == GhostStatus::CanRespawn);
  if (Image* fill = _respawnButtonFill.Get()) fill->SetFillAmount(cooldownProgress);
}

void DovedozozRespawnBlock::OnRespawnButton() {
  if (_status != static_cast<int32_t>(GhostStatus::CanRespawn)) return;
  // Copies of other players' monsters are skipped, because only the owner may give the command.
  for (DovedozozController* d : app().FindObjectsOfType<DovedozozController>())
    if (d->IsOwner()) d->States()->CmdToGhostForm(false);
}

}  // namespace doz
