#pragma once
// The zombie's groans, on every client with its own random draws: after a
// pause of about delay seconds a groan plays with the configured chance;
// silent after death.
#include "enemies/EnemyTuning.h"
#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

class SoundAction;
class Zombie;

class ZombieAmbientSound : public Component {
 public:
  // The zombie's tuning (config/enemies): the groans' delay and play chance.
  const ZombieTuning& Tuning() const { return _tuning; }
  void SetTuning(ZombieTuning tuning) { _tuning = std::move(tuning); }
  Ref<SoundAction> _ambientSound;

  Zombie* Main();
  bool IsActive() const { return _isActive; }
  float Timer() const { return _timer; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  ZombieTuning _tuning;
  Ref<Zombie> _main;
  bool _isActive = false;
  float _timer = 0;
  Subscription _death;
};

}  // namespace doz
