/*
 * Implements the zombie's behaviour as states that test their conditions each frame and replace
 * themselves through SwitchState. Idle and Return turn to Chase on sight; Chase turns to Attack
 * within reach, to the last seen position when sight is lost, or to Return when the prey is out of
 * play. Look() gathers the frame's sight for the rules and updates LastPrey as a side effect. A
 * switch ends the calling state at once, so a rule should finish right after it.
 */
#include "enemies/ZombieStates.h"

#include <glm/geometric.hpp>

#include "enemies/Zombie.h"
#include "enemies/ZombieAttackController.h"
#include "enemies/ZombieHitDetector.h"
#include "enemies/ZombieLookController.h"
#include "enemies/ZombieMovementController.h"
#include "enemies/ZombieStateController.h"
#include "engine/App.h"
#include "engine/physics/Collider.h"
#include "player/AnimatorController.h"
#include "player/Prey.h"

namespace doz {

// ---------------------------------------------------------------- base

void ZombieState::OnStart(ZombieStateController& controller) { _controller = &controller; }

// The flag takes effect at once, while the component lives on until the destroy queue runs at the
// end of the frame. The overrides can therefore still clear animation flags and stop the agent
// after calling this.
void ZombieState::OnEnd() {
  _ended = true;
  app().Destroy(*this);
}

Zombie* ZombieState::Main() {
  if (!_main) _main = GetComponent<Zombie>();
  return _main.Get();
}

void ZombieState::Update() {
  if (!_ended) Rule();
}

namespace {

// Takes a pointer to the name's getter, so the name is asked for only once an animator is known to
// exist.
void Flag(ZombieState& s, const std::string& (AnimatorController::*param)() const, bool on) {
  Zombie* z = s.Main();
  if (AnimatorController* anim = z ? z->Anim() : nullptr) anim->SetBool((anim->*param)(), on);
}

void Flag(ZombieState& s, const char* name, bool on) {
  Zombie* z = s.Main();
  if (AnimatorController* anim = z ? z->Anim() : nullptr) anim->SetBool(name, on);
}

ZombieMovementController* Movement(ZombieState& s) {
  Zombie* z = s.Main();
  return z ? z->MovementController() : nullptr;
}

void Stop(ZombieState& s) {
  if (ZombieMovementController* m = Movement(s)) m->Stop();
}

// What one frame of sight tells a state.
struct Sight {
  bool visible = false;
  Prey* prey = nullptr;
  bool inReach = false;
  // The last prey is dead, marked or caged.
  bool lostForGood = false;
};

Sight Look(ZombieState& s) {
  Sight out;
  Zombie* z = s.Main();
  ZombieLookController* look = z ? z->LookController() : nullptr;
  if (!look) return out;
  out.visible = look->IsAnyPreyVisible();
  out.prey = look->LastPrey.Get();
  if (out.visible && out.prey) {
    ZombieAttackController* attack = z->AttackController();
    ZombieMovementController* m = z->MovementController();
    // Reach is measured for visible prey only; it stays false when the attack or movement
    // controller is missing.
    out.inReach = attack && m && m->IsTargetReached(out.prey->GetPosition(), attack->AttackDistance());
  }
  // Also tested when nothing is visible. Prey that becomes unavailable drops out of the sight
  // search, and LastPrey still points to it, which tells this case from prey that merely hid.
  out.lostForGood = out.prey && out.prey->IsUnavailable();
  return out;
}

}  // namespace

// ---------------------------------------------------------------- states

void ZombieIdle::OnStart(ZombieStateController& c) {
  ZombieState::OnStart(c);
  Stop(*this);
  Flag(*this, &AnimatorController::IdleParam, true);
}
void ZombieIdle::OnEnd() {
  ZombieState::OnEnd();
  Flag(*this, &AnimatorController::IdleParam, false);
}
void ZombieIdle::Rule() {
  if (Look(*this).visible) SwitchState<ZombieChase>();
}

void ZombieChase::OnStart(ZombieStateController& c) {
  ZombieState::OnStart(c);
  Flag(*this, &AnimatorController::RunParam, true);
}
void ZombieChase::OnEnd() {
  ZombieState::OnEnd();
  Flag(*this, &AnimatorController::RunParam, false);
  // The controller ends the old state before it starts the next, so this stop cannot cancel a move
  // ordered in the next state's OnStart, such as the walk back in ZombieReturn.
  Stop(*this);
}
void ZombieChase::Rule() {
  Sight sight = Look(*this);
  if (sight.visible) {
    // The prey needs no null check here: a visible result means that IsAnyPreyVisible has just set
    // LastPrey.
    if (ZombieMovementController* m = Movement(*this)) m->MoveToPrey(sight.prey->GetPosition());
    // Within reach, the move just ordered is cancelled again by this state's OnEnd.
    if (sight.inReach) SwitchState<ZombieAttack>();
    return;
  }
  if (sight.lostForGood)
    SwitchState<ZombieReturn>();
  else
    SwitchState<ZombieChaseToLastPosition>();
}

void ZombieChaseToLastPosition::OnStart(ZombieStateController& c) {
  ZombieState::OnStart(c);
  Flag(*this, &AnimatorController::RunParam, true);
}
void ZombieChaseToLastPosition::OnEnd() {
  ZombieState::OnEnd();
  Flag(*this, &AnimatorController::RunParam, false);
  Stop(*this);
}
void ZombieChaseToLastPosition::Rule() {
  Sight sight = Look(*this);
  if (sight.visible) {
    SwitchState<ZombieChase>();
    return;
  }
  if (sight.lostForGood) {
    SwitchState<ZombieReturn>();
    return;
  }
  Zombie* z = Main();
  ZombieMovementController* m = Movement(*this);
  ZombieLookController* look = z ? z->LookController() : nullptr;
  if (!m || !look) return;
  m->MoveToPrey(look->LastSeenPreyPosition);
  // The agent judges arrival, not the distance to the seen position, because MoveTo may have
  // snapped the goal to a mesh point some way off.
  if (m->IsCurrentMovePointReached()) SwitchState<ZombieReturn>();
}

void ZombieAttack::OnStart(ZombieStateController& c) {
  ZombieState::OnStart(c);
  Flag(*this, "AttackIdle", true);
}
void ZombieAttack::OnEnd() {
  ZombieState::OnEnd();
  Flag(*this, "AttackIdle", false);
  if (Zombie* z = Main())
    if (ZombieAttackController* a = z->AttackController()) a->ResetAttackTrigger();
}
void ZombieAttack::Rule() {
  Sight sight = Look(*this);
  // Losing sight during an attack sends the zombie home directly, without the search of the last
  // position that ZombieChase would begin.
  if (!sight.visible) {
    SwitchState<ZombieReturn>();
    return;
  }
  if (!sight.inReach) {
    SwitchState<ZombieChase>();
    return;
  }
  if (ZombieMovementController* m = Movement(*this)) m->RotateTo(sight.prey->GetPosition());
  if (Zombie* z = Main())
    if (ZombieAttackController* a = z->AttackController()) a->HandleAttack();
}

void ZombieDamaged::OnStart(ZombieStateController& c) {
  ZombieState::OnStart(c);
  Zombie* z = Main();
  ZombieAttackController* a = z ? z->AttackController() : nullptr;
  // Another hit switches to a new ZombieDamaged, so the wait starts over in full. With a time of
  // 0.5 and frames of 0.25 the second Rule reaches 0 and leaves; without an attack controller the
  // first one does.
  _timer = a ? a->RecoveryTime() : 0;
  Flag(*this, "Damaged", true);
  if (AnimatorController* anim = z ? z->Anim() : nullptr) anim->SetTrigger("GetHit");
}
void ZombieDamaged::OnEnd() {
  ZombieState::OnEnd();
  Flag(*this, "Damaged", false);
}
void ZombieDamaged::Rule() {
  _timer -= app().Time().deltaTime();
  if (_timer > 0) return;
  Sight sight = Look(*this);
  if (sight.visible && sight.inReach)
    SwitchState<ZombieAttack>();
  else if (sight.visible)
    SwitchState<ZombieChase>();
  else
    SwitchState<ZombieReturn>();
}

void ZombieReturn::OnStart(ZombieStateController& c) {
  ZombieState::OnStart(c);
  // Ordered once, since the post does not move, unlike the prey that ZombieChase follows anew each
  // frame.
  if (ZombieMovementController* m = Movement(*this)) m->ReturnToRoom();
  Flag(*this, &AnimatorController::WalkParam, true);
}
void ZombieReturn::OnEnd() {
  ZombieState::OnEnd();
  Flag(*this, &AnimatorController::WalkParam, false);
  Stop(*this);
}
void ZombieReturn::Rule() {
  if (Look(*this).visible) {
    SwitchState<ZombieChase>();
    return;
  }
  ZombieMovementController* m = Movement(*this);
  if (m && m->IsBackAtPost(ReturnThreshold)) SwitchState<ZombieIdle>();
}

void ZombieDie::OnStart(ZombieStateController& c) {
  ZombieState::OnStart(c);
  // The detector goes before Die() runs, so its handlers return early on later health events and
  // cannot switch away from death. This state has no rule and does not leave by itself.
  c.DeleteSubState<ZombieHitDetector>();
  if (Zombie* z = Main()) z->Die();
}

}  // namespace doz
