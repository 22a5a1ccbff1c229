/*
 * Opens a door once for everybody and keeps the local player's action button in step with what
 * stands near. A use or the Dozivaduv's touch leads to CmdOpenDoor, which picks a route: the
 * door's own view, the room object's call, or a plain local RpcOpen. RpcOpen turns the leaves and
 * shuts the triggers off. The triggers only offer the door to the local character, through its
 * carrying part, and isOpen guards both ends.
 */
#include "match/Door.h"

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/CallBounds.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "match/GameController.h"
#include "maze/Pass.h"
#include "maze/RoomObject.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "services/SoundAction.h"
#include "session/MatchHud.h"
#include "session/PlayerManager.h"
#include "session/WireTypes.h"

namespace doz {

void Door::Awake() {
  if (net::ReplicatedView* view = View()) {
    RegisterWireTypes(net::RoomService::Of(app()).Types());
    view->On<Vec3>("RpcOpen", net::SenderRule::Anyone("whoever walks up to a door opens it"),
                   [this](Vec3 opener) -> Result<void> {
                     // The position comes from the sender, so it is tested before it can steer the
                     // swing; a failure leaves the door closed.
                     if (Result<void> at = net::CallBounds::Of(app()).Position("the opener's position", opener); !at)
                       return at;
                     RpcOpen(opener);
                     return Success();
                   });
  }
}

void Door::Start() {
  for (DoorTrigger* t : gameObject().GetComponentsInChildren<DoorTrigger>(true)) {
    // A door already assigned to the trigger is kept. The trigger is recorded either way, since
    // RpcOpen must switch it off.
    if (!t->door) t->door = this;
    _triggers.emplace_back(t);
  }
}

void Door::Interact(PlayerId playerId) {
  InteractableObject::Interact(playerId);
  GameController* gc = GameController::Instance();
  // With no GameController the door's own position stands in, which SwingSign turns into +1.
  CmdOpenDoor(gc ? gc->PlayerPosition() : transform().position());
}

void Door::CmdOpenDoor(Vec3 openerPosition) {
  if (net::ReplicatedView* view = View()) {
    view->Command("RpcOpen", net::RpcTarget::All, openerPosition);
    return;
  }
  RoomObject* room = gameObject().GetComponentInParent<RoomObject>();
  Pass* pass = gameObject().GetComponentInParent<Pass>();
  // A door outside a room or a pass gets -1 and opens on this client only.
  int32_t index = room && pass ? room->IndexOfPass(*pass) : -1;
  if (index >= 0)
    room->SendDoorCall(index, openerPosition);
  else
    RpcOpen(openerPosition);
}

// With forward (0,0,1) and the door at the origin, an opener at (0,0,-2) gives d = (0,0,2), a dot
// of 1 and so +1; one at (0,0,2) gives -1. The length test avoids dividing by zero when both
// positions coincide.
float Door::SwingSign(Vec3 doorForward, Vec3 doorPosition, Vec3 opener) {
  Vec3 d = doorPosition - opener;
  float len = glm::length(d);
  float dot = len > Mathf::Epsilon ? glm::dot(doorForward, d / len) : 0.0f;
  return dot >= 0 ? 1.0f : -1.0f;
}

void Door::RpcOpen(Vec3 opener) {
  // Two players may use the door at once; the later call must not turn the leaves again.
  if (isOpen) return;
  if (GameController* gc = GameController::Instance()) gc->IsFirstDoorOpen = true;
  float sign = SwingSign(transform().forward(), transform().position(), opener);
  for (auto& leaf : _doors)
    if (Rotatable* r = leaf.Get()) r->Rotate(_tuning.rotationAmount * sign, _tuning.animTime);
  isOpen = true;
  IsActive = false;
  for (auto& t : _triggers)
    if (DoorTrigger* trigger = t.Get()) trigger->gameObject().SetActive(false);
  // Only if this door is the one on offer, so that another object's button and reference stay
  // untouched.
  if (IsCurrentOfLocalCharacter()) {
    ShowActionButton(app(), false);
    if (GameController* gc = GameController::Instance())
      if (PlayerController* pc = gc->playerController.Get()) pc->Carrying()->SetInteractableObject(nullptr);
  }
  if (SoundAction* s = _sound.Get()) s->Play();
}

void Door::OnTriggerEnter(Collider& other) {
  // The Dozivaduv walks doors open on its own client: its body ("Hunter"),
  // or the opener volume its character carries while solid ("DoorOpener").
  if (!isOpen && (other.gameObject().CompareTag("Hunter") || other.gameObject().CompareTag("DoorOpener"))) {
    PlayerManager* roster = PlayerManager::Instance();
    if (roster && roster->IsDovedozoz()) {
      auto* view = other.gameObject().GetComponentInParent<net::ReplicatedView>();
      // Of the clients that see this touch, just the one owning the body sends the call. A body
      // without a view counts as local.
      if (!view || view->IsMine()) CmdOpenDoor(other.transform().position());
    }
    return;
  }
  InteractableObject::OnTriggerEnter(other);
}

void DoorTrigger::OnTriggerEnter(Collider& other) {
  Door* d = door.Get();
  if (!d || d->isOpen || !other.gameObject().CompareTag(playerTag)) return;
  PlayerController* pc = InteractableObject::LocalCharacter(other);
  if (!pc) return;
  pc->Carrying()->SetInteractableObject(d);
  ShowActionButton(app(), true);
}

void DoorTrigger::OnTriggerExit(Collider& other) {
  Door* d = door.Get();
  if (!d || !other.gameObject().CompareTag(playerTag)) return;
  PlayerController* pc = InteractableObject::LocalCharacter(other);
  if (!pc) return;
  // Another object may have taken this place since the character entered, and its reference must
  // survive.
  if (pc->Carrying()->InteractableObject() == d) pc->Carrying()->SetInteractableObject(nullptr);
  ShowActionButton(app(), false);
}

// Looks for the usable object on the touched collider's own game object, not on its parents; a
// collider without one leaves the hint and button as they are.
void PlayerSensor::OnTriggerEnter(Collider& other) {
  auto* item = other.gameObject().GetComponent<InteractableObject>();
  if (!item) return;
  interactableObject = item;
  MatchHud& hud = MatchHud::Of(app());
  hud.hint = item->data.HintText();
  hud.hintShown = true;
  ShowActionButton(app(), true);
}

void PlayerSensor::OnTriggerExit(Collider& other) {
  if (!other.gameObject().GetComponent<InteractableObject>()) return;
  MatchHud& hud = MatchHud::Of(app());
  hud.hint.clear();
  hud.hintShown = false;
  ShowActionButton(app(), false);
}

}  // namespace doz
