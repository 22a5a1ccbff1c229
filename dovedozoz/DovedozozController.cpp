/*
 * Ties the monster's companion components together and runs the owner's frame. Update reads the
 * keys, sends state changes through the Cmd calls of DovedozozStates, feeds the walk to the motor,
 * and then advances timers and regeneration. Its order matters: respawn and voice come before the
 * checks that end the frame for a dead body, and the display is refreshed between them. Copies
 * that belong to other players leave Update at once.
 */
#include "dovedozoz/DovedozozController.h"

#include "dovedozoz/DovedozozAttackController.h"
#include "dovedozoz/DovedozozGhostStatusController.h"
#include "dovedozoz/DovedozozPorts.h"
#include "dovedozoz/DovedozozRespawnBlock.h"
#include "dovedozoz/DovedozozVisibilityController.h"
#include "enemies/HunterHeadController.h"
#include "enemies/HunterLookController.h"
#include "enemies/HunterSoundController.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/net/RoomService.h"
#include "engine/physics/CharacterController.h"
#include "platform/VoiceRecorder.h"
#include "player/AnimatorController.h"
#include "player/CameraController.h"
#include "player/Health.h"
#include "player/PlayerPorts.h"
#include "progression/BoostManager.h"

namespace doz {

// ---------------------------------------------------------------- companions and queries

AnimatorController* DovedozozController::Anim() { return Cached(_anim); }
// Companions are fetched through Cached, and users test the pointer before relying on it, so an
// object lacking one of them loses that feature and does not crash.
HunterLookController* DovedozozController::LookController() { return Cached(_look); }
HunterHeadController* DovedozozController::HeadController() { return Cached(_head); }
Health* DovedozozController::HealthComponent() { return Cached(_health); }
HunterSoundController* DovedozozController::Sound() { return Cached(_sound); }
CharacterController* DovedozozController::Mover() { return Cached(_mover); }
net::ReplicatedView* DovedozozController::View() { return Cached(_view); }
DovedozozGhostStatusController* DovedozozController::GhostStatus() { return Cached(_ghostStatus); }
DovedozozVisibilityController* DovedozozController::Visibility() { return Cached(_visibility); }
DovedozozAttackController* DovedozozController::AttackController() { return Cached(_attack); }

// Without a Health component the answer is no, so the body counts as alive; HasArmor and IsGhost
// fall back to no in the same way.
bool DovedozozController::IsDead() {
  Health* h = HealthComponent();
  return h && h->IsDead();
}

bool DovedozozController::HasArmor() {
  Health* h = HealthComponent();
  return h && h->ArmorPart() > 0;
}

bool DovedozozController::IsGhost() {
  DovedozozStates* s = States();
  return s && s->IsGhost();
}

// An object without a replicated view counts as one's own, so it can be played without networking.
// OwnerId reports kNoPlayer in that case.
bool DovedozozController::IsOwner() const {
  auto* view = GetComponent<net::ReplicatedView>();
  return !view || view->IsMine();
}

PlayerId DovedozozController::OwnerId() const {
  auto* view = GetComponent<net::ReplicatedView>();
  return view ? view->OwnerId() : kNoPlayer;
}

// ---------------------------------------------------------------- lifecycle

void DovedozozController::OnNetworkInstantiate(const net::InstantiateInfo&) {
  net::RoomService* s = net::RoomService::Find(app());
  // Only a client that is in a room and is not the master announces the monster to the match rules
  // here; on the master, or outside a room, nothing happens.
  if (s && s->InRoom() && !s->Client().IsMaster())
    if (IDovedozozMatchRules* match = DovedozozPorts::Match(app())) match->SetDovedozoz(*this);
}

void DovedozozController::Start() {
  // The walk is relative to the gameplay camera (its states put the owner's camera on it).
  App::CurrentScope scope(app());
  if (CameraController* rig = app().GetInstance<CameraController>())
    if (DovedozozMotor* motor = Motor()) motor->SetCamera(rig->cameraTransform.Get());
}

// ---------------------------------------------------------------- the owner's loop

void DovedozozController::Update() {
  if (!IsOwner()) return;
  App::CurrentScope scope(app());
  float dt = app().Time().deltaTime();
  Input& input = Input::Of(app());
  DovedozozStates* states = States();
  if (!states) return;
  // Read before the mover and death checks below, since respawning is wanted exactly when the body
  // is dead.
  if (input.GetKeyDown(KeyCode::R) && IsDead()) states->CmdRespawn();
  // Push-to-talk, as the humans have it: also while dead.
  if (input.GetKeyDown(KeyCode::T)) {
    PushToTalk(app(), true);
    states->CmdShowSpeakerIcon(true);
  } else if (input.GetKeyUp(KeyCode::T)) {
    PushToTalk(app(), false);
    states->CmdShowSpeakerIcon(false);
  }
  CharacterController* cc = Mover();
  // A missing or disabled mover ends the frame here, so display, input, timers and regeneration
  // all pause with it.
  if (!cc || !cc->enabled()) return;
  // Ahead of the death check, so the screen keeps updating for a dead owner.
  Display();
  if (IsDead()) return;

  // Kept outside the gate below: the release of Q has to be noticed while the cast is still on,
  // when the other keys are ignored.
  AoeInput();
  DovedozozInput walk;
  // During a cast or its attack the axes, G and E are not read and the walk input keeps its
  // defaults. The motor is still stepped, so the body is not left out of the frame.
  if (!states->IsAoeCast() && !states->IsAoeAttack()) {
    walk.h = input.GetAxisRaw("Horizontal");
    walk.v = input.GetAxisRaw("Vertical");
    if (input.GetKeyDown(KeyCode::G)) {
      // G works both ways, each with its own condition: a ghost returns to its body only at
      // CanRespawn, and a body turns into a ghost only at CanHide. In any other status the key
      // press is dropped, not remembered.
      if (states->IsGhost()) {
        if (DovedozozGhostStatusController* g = GhostStatus(); g && g->GetStatus() == doz::GhostStatus::CanRespawn)
          states->CmdToGhostForm(false);
      } else if (DovedozozVisibilityController* vis = Visibility();
                 vis && vis->GetStatus() == DovedozozVisibilityStatus::CanHide) {
        states->CmdToGhostForm(true);
      }
    }
    if (input.GetKeyDown(KeyCode::E))
      if (DovedozozAttackController* a = AttackController()) a->Attack();
  }
  // Filled in after the G key is handled, so the motor gets the form as it stands at that point.
  walk.ghost = states->IsGhost();
  if (DovedozozMotor* motor = Motor()) motor->Step(walk, dt);
  states->Timers(dt);
  Regeneration(dt);
}

// Relies on Update having checked that States() is not null. Press starts the cast and release
// ends it; the IsAoeCast tests keep a release from ending a cast that is no longer running.
void DovedozozController::AoeInput() {
  Input& input = Input::Of(app());
  DovedozozStates* states = States();
  if (input.GetKeyDown(KeyCode::Q) && !states->IsAoeCast())
    states->CmdCastAOE(true);
  else if (input.GetKeyUp(KeyCode::Q) && states->IsAoeCast())
    states->CmdCastAOE(false);
}

// Heals 1 point about once a second, and only while wounded and boosted; otherwise the timer
// stands still and later resumes where it stopped. It is set back to 1 and not increased by 1, so
// a long frame of 2.5 seconds still heals a single point.
void DovedozozController::Regeneration(float dt) {
  Health* health = HealthComponent();
  if (!health || health->IsHealthFull() || !BoostManager::HasBoost(BoostType::Regeneration)) return;
  _regenTickTimer -= dt;
  if (_regenTickTimer <= 0) {
    _regenTickTimer = 1;
    health->CmdHeal(1);
  }
}

void DovedozozController::Display() {
  if (IPlayerDisplay* d = PlayerPorts::Display(app()))
    d->UpdatePlayerPosition(transform().position(), transform().rotation());
  IDovedozozDisplay* d = DovedozozPorts::Display(app());
  DovedozozStates* states = States();
  bool ghostForm = states && states->IsGhost();
  DovedozozVisibilityController* vis = Visibility();
  DovedozozGhostStatusController* ghost = GhostStatus();
  // The status machines move on when asked: the hide button and the respawn block ask every frame.
  if (vis && !ghostForm) vis->GetStatus();
  if (d && states) {
    if (states->IsAoeCast()) d->SetCastProgress(states->CastProgress());
    if (DovedozozAttackController* a = AttackController())
      d->SetButtonCooldown(DovedozozButton::Attack, a->CooldownProgress());
    d->SetButtonCooldown(DovedozozButton::Aoe, states->AoeCooldownProgress());
    if (vis) {
      // Uses the status that GetStatus brought up to date above; Status() is then read for the
      // delay. Outside the visibility delay the fill is set to 0, which clears what an earlier
      // delay left on the button.
      d->SetButtonCooldown(DovedozozButton::Hide, vis->CooldownProgress());
      bool delay = vis->Status() == DovedozozVisibilityStatus::VisibilityDelay && vis->IsVisibilityDelay();
      d->SetHideDelayFill(delay ? vis->VisibilityDelayProgress() : 0.0f);
    }
  }
  // ghostForm is true only when states is not null, so states can be used here without another
  // test.
  if (ghostForm && ghost)
    if (DovedozozRespawnBlock* block = states->RespawnBlock()) {
      doz::GhostStatus status = ghost->GetStatus();
      // Only the respawn cooldown has a time and a progress to show; other statuses are passed
      // with no time left and a full bar.
      if (status == doz::GhostStatus::RespawnCooldown)
        block->SetStatus(status, ghost->RespawnCooldownTime(), ghost->CooldownProgress());
      else
        block->SetStatus(status, 0, 1);
    }
}

}  // namespace doz
