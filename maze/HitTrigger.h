#pragma once
// A spinner's blade: an always-open attack volume that kills (999 damage)
// whoever it hits; PhysicsRotator turns it.
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "services/SoundAction.h"

namespace doz {

class AttackTrigger;
class Health;

class HitTrigger : public Component {
 public:
  static constexpr float Damage = 999;

  Ref<AttackTrigger> _trigger;
  Ref<SoundAction> _hitSound;
  SoundAction* HitSound() const { return _hitSound.Get(); }

  void Start() override;
  void OnDestroy() override;

 private:
  void OnHit(Health& victim);
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz
