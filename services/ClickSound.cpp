/*
 * Plays the clip through a 2D child player, made at the first click and reused; the subscription
 * lasts from OnEnable to OnDisable.
 */
#include "services/ClickSound.h"

#include "engine/App.h"
#include "engine/ui/Widgets.h"
#include "services/SoundPlayer.h"

namespace doz {

void ClickSound::Awake() { _btn = GetComponent<Button>(); }

void ClickSound::OnEnable() {
  if (!_btn) _btn = GetComponent<Button>();
  if (Button* b = _btn.Get()) _click = b->onClick.Subscribe([this] { PlaySound(); });
}

void ClickSound::OnDisable() { _click.Reset(); }

void ClickSound::PlaySound() {
  SoundPlayer* player = _player.Get();
  if (!player) {
    player = &SoundPlayer::CreateChild(*this, "sound player");
    _player = player;
    // Runs at creation only, so the clip must be set before the first click.
    player->Init(_clickSound, 1.0f, 1.0f, true);
  }
  player->Play();
}

}  // namespace doz
