#pragma once
// Ticks every whole second of a countdown and beeps for the last five.
#include "engine/Component.h"

namespace doz {

class SoundAction;

class BeeperSound : public Component {
 public:
  BeeperSound() = default;
  void SetSounds(SoundAction* tick, SoundAction* beep);

  void Enable(float time);
  // Every frame while counting down.
  void UpdateTimer(float timer);
  void Disable() { _isActive = false; }
  bool IsActive() const { return _isActive; }

 private:
  Ref<SoundAction> _tickSound, _beepSound, _currentSound;
  int _lastSeconds = 0;
  bool _isActive = false;
};

}  // namespace doz
