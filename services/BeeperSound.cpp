/*
 * Turns a falling countdown into one sound per whole second, rounding up so that 4.2 counts as 5,
 * and goes inactive at zero.
 */
#include "services/BeeperSound.h"

#include <cmath>

#include "services/SoundAction.h"

namespace doz {

void BeeperSound::SetSounds(SoundAction* tick, SoundAction* beep) {
  _tickSound = tick;
  _beepSound = beep;
}

void BeeperSound::Enable(float time) {
  _isActive = true;
  // Remembering the starting second keeps the first update within it silent.
  _lastSeconds = static_cast<int>(std::ceil(time));
  _currentSound = _tickSound;
}

void BeeperSound::UpdateTimer(float timer) {
  if (!_isActive) return;
  int s = static_cast<int>(std::ceil(timer));
  if (s <= 5) _currentSound = _beepSound;
  if (s != _lastSeconds)
    if (SoundAction* sound = _currentSound.Get()) sound->Play();
  _lastSeconds = s;
  if (s <= 0) _isActive = false;
}

}  // namespace doz
