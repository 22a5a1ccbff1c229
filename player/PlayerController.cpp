/*
 * Drives one player's character frame by frame and answers questions about it by asking its
 * companion components. For the owner, Update runs the utility keys, the map position, the action
 * keys and axes, one motor step and the regeneration, in that order; a disabled controller or a
 * dead or captured player stops the later stages. On other clients it only reports the position to
 * the display. Awake collects the companions, and the queries have a fixed answer for a missing
 * one, so callers need not check.
 */
#include "player/PlayerController.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/net/RoomService.h"
#include "engine/physics/CharacterController.h"
#include "platform/VoiceRecorder.h"
#include "player/BoostViewController.h"
#include "player/CameraController.h"
#include "player/EquipmentViewController.h"
#include "player/Health.h"
#include "player/PlayerAttacker.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerMotor.h"
#include "player/PlayerPorts.h"
#include "player/PlayerStates.h"
#include "player/Prey.h"
#include "progression/BoostManager.h"

namespace doz {

// ---------------------------------------------------------------- queries

bool PlayerController::IsDead() const {
  // No states component reads as no state at all: not dead, not marked, and in CanMove not able to
  // walk.
  PlayerStates* s = _states.Get();
  return s && s->IsDead();
}

bool PlayerController::IsPrisoner() const {
  PlayerStates* s = _states.Get();
  return s && s->IsPrisoner();
}

bool PlayerController::IsMarked() const {
  PlayerStates* s = _states.Get();
  return s && s->IsMarked();
}

bool PlayerController::IsFrozen() const {
  PlayerStates* s = _states.Get();
  return s && s->IsFrozen();
}

bool PlayerController::CanMove() const {
  PlayerStates* s = _states.Get();
  return s && s->CanMove();
}

Component* PlayerController::CarryingObject() const {
  PlayerCarrying* c = _carrying.Get();
  return c ? c->CarryingObject() : nullptr;
}

ICarriable* PlayerController::Carried() const {
  PlayerCarrying* c = _carrying.Get();
  return c ? c->Carried() : nullptr;
}

bool PlayerController::IsHealthFull() const {
  Health* h = _health.Get();
  // Without Health it counts as full, so PickUpDetector leaves first-aid kits lying.
  return !h || h->IsHealthFull();
}

bool PlayerController::IsOwner() const {
  net::ReplicatedView* view = _view.Get();
  // A character without a replicated view belongs to this client, which lets it run with no
  // network.
  return !view || view->IsMine();
}

PlayerId PlayerController::OwnerId() const {
  net::ReplicatedView* view = _view.Get();
  return view ? view->OwnerId() : kNoPlayer;
}

Vec3 PlayerController::Position() const { return transform().position(); }

bool PlayerController::InRoom() const {
  net::RoomService* s = net::RoomService::Find(app());
  return s && s->InRoom();
}

bool PlayerController::IsConnected() const {
  net::RoomService* s = net::RoomService::Find(app());
  return s && s->Client().IsConnectedAndReady();
}

// ---------------------------------------------------------------- lifecycle

void PlayerController::Awake() {
  _motor = GetComponent<PlayerMotor>();
  _states = GetComponent<PlayerStates>();
  _carrying = GetComponent<PlayerCarrying>();
  _controller = GetComponent<CharacterController>();
  _view = GetComponent<net::ReplicatedView>();
  _attacker = GetComponent<PlayerAttacker>();
  _health = GetComponent<Health>();
  _prey = GetComponent<Prey>();
  _boostViews = GetComponentInChildren<BoostViewController>(true);
  _equip = GetComponentInChildren<EquipmentViewController>(true);
}

void PlayerController::OnNetworkInstantiate(const net::InstantiateInfo& info) {
  // The roster finds a player's character through the player's tag.
  if (IPlayerRoster* roster = PlayerPorts::Roster(app())) roster->SetPlayerTag(info.sender, *this);
}

void PlayerController::Start() {
  // The walk is relative to the gameplay camera (its states put the owner's camera on the character).
  App::CurrentScope scope(app());
  if (CameraController* rig = app().GetInstance<CameraController>())
    if (PlayerMotor* motor = _motor.Get()) motor->SetCamera(rig->cameraTransform.Get());
}

// ---------------------------------------------------------------- the owner's loop

void PlayerController::Update() {
  App::CurrentScope scope(app());
  IPlayerDisplay* display = PlayerPorts::Display(app());
  if (!IsOwner()) {
    if (display) display->UpdateOtherPlayerPosition(OwnerId(), Position());
    return;
  }
  float dt = app().Time().deltaTime();
  // Comes before the checks below, so that the respawn, outline and talk keys are also read while
  // dead, captured or with the controller switched off.
  UtilityInput();
  CharacterController* cc = _controller.Get();
  if (!cc || !cc->enabled()) return;
  if (display) display->UpdatePlayerPosition(Position(), transform().rotation());
  PlayerStates* states = _states.Get();
  // The map above still follows a dead or captured player; the action keys, the walk and the
  // regeneration stop.
  if (!states || states->IsDead() || states->IsPrisoner()) return;
  MovementInput();
  if (PlayerMotor* motor = _motor.Get()) {
    // Filled after MovementInput, because its actions run at once: an item dropped outside a room
    // is already gone here, and carrying is false in the same step.
    PlayerInput input;
    input.h = _h;
    input.v = _v;
    input.sprint = _sprint;
    input.canMove = states->CanMove();
    input.marked = states->IsMarked();
    input.slowed = states->IsSlowDown();
    input.carrying = CarryingObject() != nullptr;
    motor->Step(input, dt);
  }
  Regeneration(dt);
}

void PlayerController::UtilityInput() {
  Input& input = Input::Of(app());
  if (input.GetKeyDown(KeyCode::R))
    if (IPlayerMatchRules* match = PlayerPorts::Match(app())) match->RespawnPlayer(!IsMarked());
  PlayerStates* states = _states.Get();
  // If both keys go down in one frame, O wins.
  if (input.GetKeyDown(KeyCode::O)) {
    if (states) states->SetOutline(true);
  } else if (input.GetKeyDown(KeyCode::P)) {
    if (states) states->SetOutline(false);
  }
  if (input.GetKeyDown(KeyCode::T))
    PushToTalk(true);
  else if (input.GetKeyUp(KeyCode::T))
    PushToTalk(false);
}

void PlayerController::PushToTalk(bool pressed) {
  // The qualifier is needed: the member of the same name hides the free function.
  doz::PushToTalk(app(), pressed);
  if (PlayerStates* states = _states.Get()) states->CmdShowSpeakerIcon(pressed);
}

void PlayerController::MovementInput() {
  Input& input = Input::Of(app());
  _h = input.GetAxisRaw("Horizontal");
  _v = input.GetAxisRaw("Vertical");
  _sprint = input.GetKey(KeyCode::LeftShift);
  PlayerCarrying* carrying = _carrying.Get();
  PlayerStates* states = _states.Get();
  PlayerMotor* motor = _motor.Get();
  // The cast gives null both for an empty reach and for a component that is not an IInteractable,
  // so one check covers the two.
  if (input.GetKeyDown(KeyCode::E) && !IsMarked() && carrying)
    if (auto* interactable = dynamic_cast<IInteractable*>(carrying->InteractableObject());
        interactable && interactable->IsInteractableActive())
      interactable->Interact(net::RoomService::Of(app()).LocalPlayerId());
  // Not tied to carrying something: with empty hands the drop still puts the buttons and the
  // weapon back.
  if (input.GetKeyDown(KeyCode::Q) && carrying) carrying->CmdDropObject();
  if (input.GetKeyDown(KeyCode::F) && states) states->CmdFreeze();
  if (input.GetKeyDown(KeyCode::G) && states) states->CmdUnfreeze();
  // Only the attack key needs the motor; the actions above work without it.
  if (!motor) return;
  if (input.GetKeyDown(KeyCode::Space))
    motor->ToAttackMode();
  else if (input.GetKeyUp(KeyCode::Space))
    motor->ToNormalMode();
}

void PlayerController::Regeneration(float dt) {
  Health* health = _health.Get();
  // These returns also halt the countdown, which goes on from where it stood once health is
  // missing again.
  if (!health || health->IsHealthFull() || !BoostManager::HasBoost(BoostType::Regeneration)) return;
  _regenTickTimer -= dt;
  if (_regenTickTimer <= 0) {
    // Set to 1, not increased by 1, so the overshoot is lost: with frames of 0.3 s the timer goes
    // 0.7, 0.4, 0.1, -0.2 and heals every 1.2 s. As it starts at 0, the first tick heals at once.
    _regenTickTimer = 1;
    health->CmdHeal(1);
  }
}

// ---------------------------------------------------------------- the Dozivaduv's area

void PlayerController::OnTriggerEnter(Collider& other) {
  if (!IsOwner() || !other.gameObject().CompareTag("HunterArea")) return;
  // May be null; the armor flag is then false and the bars are still shown.
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->ShowDovedozozBars(true, match && match->DovedozozHasArmor());
}

void PlayerController::OnTriggerExit(Collider& other) {
  if (!IsOwner() || !other.gameObject().CompareTag("HunterArea")) return;
  if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->ShowDovedozozBars(false, false);
}

}  // namespace doz
