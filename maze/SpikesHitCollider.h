#pragma once
// Spikes: an always-open attack volume that kills (999 damage) whoever it
// hits, optionally throwing the body with a set velocity. The attack volume
// decides who is hit and sends the damage (from the victim's own client).
#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Mathf.h"
#include "engine/Ref.h"
#include "services/SoundAction.h"
#include "session/MatchTuning.h"

namespace doz {

class AttackTrigger;
class Health;

class SpikesHitCollider : public Component {
 public:
  static constexpr float Damage = 999;

  // The traps' tuning (config/rules "traps"): the push of the spikes.
  const TrapTuning& Tuning() const { return _tuning; }
  void SetTuning(TrapTuning tuning) { _tuning = tuning; }
  bool isAddForce = true;
  Ref<AttackTrigger> _trigger;
  Ref<SoundAction> _hitSound;

  void Start() override;
  void OnDestroy() override;

 private:
  TrapTuning _tuning;
  void OnHit(Health& victim);
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz
