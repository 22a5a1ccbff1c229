#pragma once
// The zombie's groans, on every client with its own random draws: after a
// pause of about delay seconds a groan plays with the configured chance;
// silent after death.
#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

class SoundAction;
class Zombie;

class ZombieAmbientSound : public Component {
 public:
  // Configuration.
  float _delay = 8;
  float _playChance = 0.5f;
  Ref<SoundAction> _ambientSound;

  Zombie* Main();
  bool IsActive() const { return _isActive; }
  float Timer() const { return _timer; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Ref<Zombie> _main;
  bool _isActive = false;
  float _timer = 0;
  Subscription _death;
};

}  // namespace doz
