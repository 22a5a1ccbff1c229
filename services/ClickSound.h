#pragma once
// Gives the button on its object a click sound while enabled.
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/audio/AudioClip.h"

namespace doz {

class Button;
class SoundPlayer;

class ClickSound : public Component {
 public:
  ClickSound() = default;
  void SetClickSound(AudioClipRef clip) { _clickSound = std::move(clip); }
  void PlaySound();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  AudioClipRef _clickSound;
  Ref<Button> _btn;
  Ref<SoundPlayer> _player;
  Subscription _click;
};

}  // namespace doz
