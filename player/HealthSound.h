#pragma once
// The damage and death sounds of a creature's Health.
#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

class Health;
class SoundAction;

class HealthSound : public Component {
 public:
  // Configuration (either may be absent).
  Ref<SoundAction> _damageSound;
  Ref<SoundAction> _deathSound;

  void Start() override;

 private:
  Ref<Health> _health;
  Subscription _changed, _death;
};

}  // namespace doz
