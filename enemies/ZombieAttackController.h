#pragma once
// The zombie's strike: its reach, its rhythm and the damaging volume in front
// of it. The attack state fires the "Attack" animation trigger every
// attackDelay seconds; the strike animation then opens the volume and plays
// the growl at the moment the blow lands (its animation events).
#include <string_view>

#include "enemies/EnemyTuning.h"
#include "engine/Component.h"
#include "engine/anim/Animator.h"

namespace doz {

class AttackTrigger;
class SoundAction;
class Zombie;

class ZombieAttackController : public Component, public AnimationEventListener {
 public:
  // The zombie's tuning (config/enemies): damage, attack delay and distance,
  // how long the volume stays open, the recovery after a hit.
  const ZombieTuning& Tuning() const { return _tuning; }
  void SetTuning(ZombieTuning tuning) { _tuning = std::move(tuning); }
  Ref<AttackTrigger> _trigger;
  Ref<SoundAction> _attackSoundAction;

  float AttackDistance() const { return _tuning.attackDistance; }
  float RecoveryTime() const { return _tuning.recoveryTime; }
  Zombie* Main();
  float DelayTimer() const { return _delayTimer; }

  void HandleAttack();
  void ResetAttackTrigger();
  void EnableAttackTrigger();
  void MakeAttackSound();

  void Start() override;
  void OnAnimationEvent(std::string_view functionName) override;

 private:
  ZombieTuning _tuning;
  Ref<Zombie> _main;
  float _delayTimer = 0;
};

}  // namespace doz
