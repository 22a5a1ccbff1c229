/*
 * Runs the hunter's behaviour as a chain of state components whose rules decide when to switch. A
 * sighted human leads from walking through rage back to walking, then to the chase and the attack;
 * a lost one leads through the last-position chase to wandering. Hunter::IsRage outlives the
 * single states and picks the branch. On a switch the old state's OnEnd runs before the new one's
 * OnStart, so when both use the same animator flag it goes off and then on, and ends up set.
 */
#include "enemies/HunterStates.h"

#include "enemies/Hunter.h"
#include "enemies/HunterHeadController.h"
#include "enemies/HunterHitDetector.h"
#include "enemies/HunterLookController.h"
#include "enemies/HunterMovementController.h"
#include "enemies/HunterSoundController.h"
#include "enemies/HunterStateController.h"
#include "engine/App.h"
#include "engine/physics/Collider.h"
#include "player/AnimatorController.h"
#include "player/PlayerController.h"
#include "player/PlayerStates.h"
#include "player/Prey.h"

namespace doz {

// ---------------------------------------------------------------- base

void HunterState::OnStart(HunterStateController& controller) { _controller = &controller; }

// An override must call this too, or its component stays on the object and goes on running its
// rule.
void HunterState::OnEnd() {
  _ended = true;
  app().Destroy(*this);
}

Hunter* HunterState::Main() {
  if (!_main) _main = GetComponent<Hunter>();
  return _main.Get();
}

void HunterState::Update() {
  if (!_ended) Rule();
}

namespace {

// The caller passes the getter of a parameter name, not the name itself, so the names stay in
// AnimatorController. Without a hunter or an animator nothing happens.
void Flag(HunterState& s, const std::string& (AnimatorController::*param)() const, bool on) {
  Hunter* h = s.Main();
  AnimatorController* anim = h ? h->Anim() : nullptr;
  if (anim) anim->SetBool((anim->*param)(), on);
}

// Takes a fresh look on each call; a successful one also moves LastPrey to the nearest human seen.
bool Visible(HunterState& s) {
  Hunter* h = s.Main();
  HunterLookController* look = h ? h->LookController() : nullptr;
  return look && look->IsAnyPreyVisible();
}

// Still returns the human after he has gone out of sight, because a failed look leaves the field
// alone.
Prey* LastPrey(HunterState& s) {
  Hunter* h = s.Main();
  HunterLookController* look = h ? h->LookController() : nullptr;
  return look ? look->LastPrey.Get() : nullptr;
}

void ChaseMusic(HunterState& s, bool play) {
  if (Prey* prey = LastPrey(s))
    if (PlayerController* pc = prey->Player()) pc->States()->CmdPlayChaseMusic(play);
}

}  // namespace

// ---------------------------------------------------------------- states

void IdleState::OnStart(HunterStateController& c) {
  // The base goes first: it stores the controller, without which SwitchState does nothing.
  HunterState::OnStart(c);
  Flag(*this, &AnimatorController::IdleParam, true);
}
void IdleState::OnEnd() {
  HunterState::OnEnd();
  Flag(*this, &AnimatorController::IdleParam, false);
}

void WalkingHunterState::OnStart(HunterStateController& c) {
  HunterState::OnStart(c);
  Flag(*this, &AnimatorController::WalkParam, true);
}
void WalkingHunterState::OnEnd() {
  HunterState::OnEnd();
  Flag(*this, &AnimatorController::WalkParam, false);
}
void WalkingHunterState::Rule() {
  if (!Visible(*this)) return;
  Hunter* h = Main();
  // The first sighting goes to RageState, which sets IsRage and comes back here; the next sighting
  // then goes to ChaseState. AfterAttackState clears the flag, and the cycle starts over.
  if (h && h->IsRage)
    SwitchState<ChaseState>();
  else
    SwitchState<RageState>();
}

void RageState::OnStart(HunterStateController& c) {
  HunterState::OnStart(c);
  Flag(*this, &AnimatorController::RageParam, true);
  if (Hunter* h = Main()) h->IsRage = true;
  _timer = RageTime;
}
void RageState::OnEnd() {
  HunterState::OnEnd();
  Flag(*this, &AnimatorController::RageParam, false);
}
void RageState::Rule() {
  _timer -= app().Time().deltaTime();
  // The switch removes this component only at the end of the frame, so its members can still be
  // used below.
  if (_timer <= 0) SwitchState<WalkingHunterState>();
  // The turn of this frame still happens after the switch.
  if (Prey* prey = LastPrey(*this))
    if (Hunter* h = Main())
      if (HunterMovementController* m = h->MovementController()) m->RotateTo(prey->GetPosition());
}

void ChaseState::OnStart(HunterStateController& c) {
  HunterState::OnStart(c);
  Flag(*this, &AnimatorController::RunParam, true);
  ChaseMusic(*this, true);
}
void ChaseState::OnEnd() {
  HunterState::OnEnd();
  Flag(*this, &AnimatorController::RunParam, false);
  ChaseMusic(*this, false);
}
void ChaseState::Rule() {
  // Both branches switch, so the state lasts one rule. If the chase starts in frame 1, frame 2
  // goes to the attack or to the last position, and from there frame 3 goes back to the chase or
  // on to wandering.
  if (Visible(*this))
    SwitchState<AttackState>();
  else
    SwitchState<ChaseToLastPositionState>();
}

void ChaseToLastPositionState::OnStart(HunterStateController& c) {
  HunterState::OnStart(c);
  Flag(*this, &AnimatorController::RunParam, true);
}
void ChaseToLastPositionState::OnEnd() {
  HunterState::OnEnd();
  Flag(*this, &AnimatorController::RunParam, false);
}
void ChaseToLastPositionState::Rule() {
  if (Visible(*this))
    SwitchState<ChaseState>();
  else
    SwitchState<WanderingState>();
}

void WanderingState::OnStart(HunterStateController& c) {
  HunterState::OnStart(c);
  Flag(*this, &AnimatorController::WalkParam, true);
  _pointsCount = MaxPointsCount;
  _counter = 0;
  SetWanderingPoint();
}
void WanderingState::OnEnd() {
  HunterState::OnEnd();
  Flag(*this, &AnimatorController::WalkParam, false);
}
void WanderingState::SetWanderingPoint() {
  ++_counter;
  if (_counter > _pointsCount) SwitchState<WalkingHunterState>();
}
void WanderingState::Rule() {
  if (Visible(*this)) SwitchState<ChaseState>();
}

void AttackState::OnStart(HunterStateController& c) {
  HunterState::OnStart(c);
  Flag(*this, &AnimatorController::IdleParam, true);
}
void AttackState::OnEnd() {
  HunterState::OnEnd();
  Flag(*this, &AnimatorController::IdleParam, false);
}

void SuspiciousHunterState::OnStart(HunterStateController& c) {
  HunterState::OnStart(c);
  _chaseTimer = ChaseDelay;
}
void SuspiciousHunterState::Rule() { SwitchState<AttackState>(); }

void StandingAfterChaseState::OnStart(HunterStateController& c) {
  HunterState::OnStart(c);
  _timer = app().Random().Range(MinTime, MaxTime);
}
void StandingAfterChaseState::Rule() {
  if (Visible(*this)) {
    SwitchState<ChaseState>();
    // Without this return the timer could run out in the same frame, and a second switch would
    // replace the new ChaseState with WanderingState.
    return;
  }
  _timer -= app().Time().deltaTime();
  if (_timer <= 0) SwitchState<WanderingState>();
}

void AfterAttackState::OnStart(HunterStateController& c) {
  HunterState::OnStart(c);
  _delayTimer = ReturnDelay;
  if (Hunter* h = Main()) h->IsRage = false;
}
void AfterAttackState::OnEnd() {
  HunterState::OnEnd();
  // The head is called back on every switch away from this state, also on one made from outside
  // before the delay is over.
  if (Hunter* h = Main())
    if (HunterHeadController* head = h->HeadController()) head->ReturnHead();
}
void AfterAttackState::Rule() {
  _delayTimer -= app().Time().deltaTime();
  if (_delayTimer <= 0) SwitchState<WalkingHunterState>();
}

void DeathState::OnStart(HunterStateController& c) {
  HunterState::OnStart(c);
  if (HunterHitDetector* detector = GetComponent<HunterHitDetector>()) app().Destroy(*detector);
  Flag(*this, &AnimatorController::RageParam, false);
  if (Hunter* h = Main()) {
    if (AnimatorController* anim = h->Anim()) anim->SetBool("KnockOut", true);
    if (HunterHeadController* head = h->HeadController()) head->CmdOnDeath();
    // The sound controller checks ownership of the view itself, so this state need not.
    if (HunterSoundController* sound = h->Sound()) sound->CmdOnDeath();
  }
}
void DeathState::OnEnd() {
  HunterState::OnEnd();
  if (Hunter* h = Main())
    if (AnimatorController* anim = h->Anim()) anim->SetBool("KnockOut", false);
}

}  // namespace doz
