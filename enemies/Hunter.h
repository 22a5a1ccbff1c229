#pragma once
// The AI hunter: the monster body with its head on a spring, placed in a
// scene. It caches its companions and, on the master, runs its state machine;
// a client that becomes master starts it again from walking.
#include "enemies/EnemyTuning.h"
#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

class AnimatorController;
class Health;
class HunterHeadController;
class HunterLookController;
class HunterMovementController;
class HunterSoundController;
class HunterStateController;

class Hunter : public Component {
 public:
  // The hunter's tuning (config/enemies): whether it starts idle or already activated.
  const HunterTuning& Tuning() const { return _tuning; }
  void SetTuning(HunterTuning tuning) { _tuning = std::move(tuning); }
  Ref<GameObject> _hunterAreaTrigger;

  bool IsRage = false;

  doz::AnimatorController* Anim();
  HunterLookController* LookController();
  HunterMovementController* MovementController();
  HunterHeadController* HeadController();
  HunterStateController* StateController();
  Health* HealthComponent();
  HunterSoundController* Sound();

  void DisableHunterAreaTrigger();

  void Start() override;
  void OnDestroy() override;
  void OnMasterClientSwitched();

 private:
  template <class T>
  T* Cached(Ref<T>& slot);

  HunterTuning _tuning;
  Ref<doz::AnimatorController> _anim;
  Ref<HunterLookController> _look;
  Ref<HunterMovementController> _movement;
  Ref<HunterHeadController> _head;
  Ref<HunterStateController> _state;
  Ref<Health> _health;
  Ref<HunterSoundController> _sound;
  Subscription _masterSwitch;
};

}  // namespace doz
