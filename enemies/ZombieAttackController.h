#pragma once
// The zombie's strike: its reach, its rhythm and the damaging volume in front
// of it. The attack state fires the "Attack" animation trigger every
// attackDelay seconds; the strike animation then opens the volume and plays
// the growl at the moment the blow lands (its animation events).
#include <string_view>

#include "engine/Component.h"
#include "engine/anim/Animator.h"

namespace doz {

class AttackTrigger;
class SoundAction;
class Zombie;

class ZombieAttackController : public Component, public AnimationEventListener {
 public:
  // Configuration.
  float _damage = 15;
  float _attackDelay = 1.2f;
  float _distance = 1.6f;
  float _triggerDuration = 0.3f;
  float _recoveryTime = 0.6f;
  Ref<AttackTrigger> _trigger;
  Ref<SoundAction> _attackSoundAction;

  float AttackDistance() const { return _distance; }
  float RecoveryTime() const { return _recoveryTime; }
  Zombie* Main();
  float DelayTimer() const { return _delayTimer; }

  void HandleAttack();
  void ResetAttackTrigger();
  void EnableAttackTrigger();
  void MakeAttackSound();

  void Start() override;
  void OnAnimationEvent(std::string_view functionName) override;

 private:
  Ref<Zombie> _main;
  float _delayTimer = 0;
};

}  // namespace doz
