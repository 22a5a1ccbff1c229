/*
 * Paces the zombie's strikes and passes animation events on to the damage volume and the growl.
 * HandleAttack only fires the animation trigger; damage becomes possible later, when the clip's
 * event reaches EnableAttackTrigger.
 */
#include "enemies/ZombieAttackController.h"

#include "enemies/Zombie.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "player/AnimatorController.h"
#include "player/AttackTrigger.h"
#include "services/SoundAction.h"

namespace doz {

Zombie* ZombieAttackController::Main() {
  if (!_main) _main = GetComponent<Zombie>();
  return _main.Get();
}

void ZombieAttackController::Start() {
  if (AttackTrigger* t = _trigger.Get()) {
    // Damage is handed over once, here, so tuning set after Start does not change it, while the
    // delay and duration are read at each use.
    t->Init(_tuning.damage);
    t->Disable();
  }
  _delayTimer = 0;
}

// The timer runs only while this is called. From 0 the first call strikes at once; with an
// attackDelay of 2 the next strike comes about 2 seconds later.
void ZombieAttackController::HandleAttack() {
  _delayTimer -= app().Time().deltaTime();
  if (_delayTimer > 0) return;
  _delayTimer = _tuning.attackDelay;
  if (Zombie* z = Main())
    if (AnimatorController* anim = z->Anim()) anim->SetTrigger("Attack");
}

// Clears a strike still queued in the animator, closes the volume, and zeroes the timer so the
// next attack starts without a wait.
void ZombieAttackController::ResetAttackTrigger() {
  if (Zombie* z = Main())
    if (AnimatorController* anim = z->Anim()) anim->ResetTrigger("Attack");
  if (AttackTrigger* t = _trigger.Get()) t->Disable();
  _delayTimer = 0;
}

void ZombieAttackController::EnableAttackTrigger() {
  if (AttackTrigger* t = _trigger.Get()) t->Enable(_tuning.triggerDuration);
}

void ZombieAttackController::MakeAttackSound() {
  if (SoundAction* s = _attackSoundAction.Get()) s->Play();
}

void ZombieAttackController::OnAnimationEvent(std::string_view functionName) {
  if (functionName == "EnableAttackTrigger")
    EnableAttackTrigger();
  else if (functionName == "MakeAttackSound")
    MakeAttackSound();
}

}  // namespace doz
