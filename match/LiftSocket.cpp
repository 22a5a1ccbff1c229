/*
 * Accepts one matching part from its carrier and then stays set. Entering the trigger makes the
 * socket the local character's interactable, Interact sends the carrier's id to all, and
 * RpcSetItemInSocket checks it again on each client before it swaps the views and completes the
 * task. The checks go through CarrierWithPart, which compares the carried item's name with the
 * required one. Blinking runs as a routine that Blink starts and stops.
 */
#include "match/LiftSocket.h"

#include <utility>

#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/render/MeshRenderer.h"
#include "match/GameController.h"
#include "match/LiftSocketsHolder.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "services/SoundAction.h"
#include "session/MatchHud.h"
#include "session/MatchTuning.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"
#include "session/TaskManager.h"

namespace doz {

void LiftSocket::Awake() {
  // The tuning's period replaces whatever the field held before.
  _blinkPeriod = MatchTuning::Of(app()).lift.blinkPeriod;
  // Read before any blink can change it, because SetLit puts this material back in the dark phase.
  if (MeshRenderer* r = _viewModelRend.Get()) _defaultMaterial = r->material();
  if (net::ReplicatedView* view = View())
    // A carrier sets his own part.
    view->On<int32_t>("RpcSetItemInSocket", net::SenderRule::PlayerInArgument(0),
                      [this](int32_t carrier) { RpcSetItemInSocket(carrier); });
}

void LiftSocket::Start() {
  if (LiftSocketsHolder* holder = LiftSocketsHolder::Instance()) holder->AddSocket(*this);
}

PlayerController* LiftSocket::CarrierWithPart(PlayerId playerId) const {
  PlayerController* pc = nullptr;
  // Without a player id, as outside a room, the game controller's own character is meant;
  // otherwise the id is looked up through the network manager. Null covers both a missing
  // character and one carrying nothing or another part.
  if (playerId == kNoPlayer) {
    GameController* gc = GameController::Instance();
    pc = gc ? gc->playerController.Get() : nullptr;
  } else if (NetworkManager* network = NetworkManager::Instance()) {
    pc = dynamic_cast<PlayerController*>(network->GetPlayerTag(playerId));
  }
  if (!pc) return nullptr;
  ICarriable* carried = pc->Carried();
  return carried && carried->ItemName() == requiredItemData.name ? pc : nullptr;
}

void LiftSocket::OnTriggerEnter(Collider& other) {
  if (_isSet) return;
  PlayerController* pc = LocalCharacter(other);
  if (!pc) return;
  pc->Carrying()->SetInteractableObject(this);
  ICarriable* carried = pc->Carried();
  if (carried && carried->ItemName() == requiredItemData.name) {
    ShowHint(data.HintText(), true);
    pc->Carrying()->SetLiftSocket(this);
  }
}

void LiftSocket::OnTriggerExit(Collider& other) {
  PlayerController* pc = LocalCharacter(other);
  if (!pc) return;
  HideHint();
  // Cleared only if it is still this socket: he may have entered another one's volume before
  // leaving this one, and that one must stay current.
  if (pc->Carrying()->InteractableObject() == this) pc->Carrying()->SetInteractableObject(nullptr);
  if (pc->Carrying()->LiftSocket() == this) pc->Carrying()->SetLiftSocket(nullptr);
}

void LiftSocket::Interact(PlayerId playerId) {
  InteractableObject::Interact(playerId);
  if (_isSet || !CarrierWithPart(playerId)) return;
  auto& s = net::RoomService::Of(app());
  net::ReplicatedView* view = View();
  // With nobody to send to, the set runs directly on this client.
  if (playerId == kNoPlayer || !s.InRoom() || !view) {
    RpcSetItemInSocket(playerId);
    return;
  }
  view->RPC("RpcSetItemInSocket", net::RpcTarget::All, playerId);
}

void LiftSocket::RpcSetItemInSocket(PlayerId carrierId) {
  // Two carriers can both pass the check in Interact before either call arrives; the first to
  // arrive wins and the later one is only logged.
  if (_isSet) {
    app().Log().Error("Lift socket {} already holds its part: a second set from player {} ignored", gameObject().name(),
                      carrierId);
    return;
  }
  PlayerController* carrier = CarrierWithPart(carrierId);
  if (!carrier) {
    app().Log().Error("Lift socket {} refused player {}: he does not carry \"{}\"", gameObject().name(), carrierId,
                      requiredItemData.name);
    return;
  }
  // Set before the steps below, so that from here on Blink can stop the blinking but not start it
  // again.
  _isSet = true;
  if (PlayerManager* roster = PlayerManager::Instance()) roster->SeeItemSet(carrierId);
  carrier->Carrying()->SetObjectInSocket();
  if (GameObject* g = placeholderView.Get()) g->SetActive(false);
  if (GameObject* g = itemView.Get()) g->SetActive(true);
  // With the colliders off nobody enters the finished socket any more.
  for (Collider* c : gameObject().GetComponents<Collider>()) c->SetEnabled(false);
  if (GameObject* g = requirementUI.Get()) g->SetActive(false);
  Blink(false);
  IsActive = false;
  if (IsCurrentOfLocalCharacter()) ShowActionButton(app(), false);
  if (SoundAction* s = _placeItemSound.Get()) s->Play();
  if (TaskManager* tasks = TaskManager::Instance())
    if (Task* task = tasks->ItemTask(taskIndex)) task->Complete();
}

void LiftSocket::Blink(bool blink) {
  // The id is zeroed as the routine is stopped, so IsBlinking is false at once and a repeated call
  // never leaves two loops running.
  if (_blinkRoutine) StopRoutine(std::exchange(_blinkRoutine, 0));
  // The loop may be stopped in its lit phase; without this the model would keep the blink
  // material.
  SetLit(false);
  if (blink && !_isSet && isActiveAndEnabled()) _blinkRoutine = StartRoutine(BlinkLoop());
}

Routine LiftSocket::BlinkLoop() {
  // Endless, ended only from outside. It waits first, so with a period of 0.4 the model is dark
  // until 0.4, lit until 0.8, then dark again.
  for (;;) {
    co_await Wait(_blinkPeriod);
    SetLit(!_lit);
  }
}

void LiftSocket::SetLit(bool lit) {
  _lit = lit;
  if (MeshRenderer* r = _viewModelRend.Get()) r->SetMaterial(lit ? _modelBlinkMaterial : _defaultMaterial);
}

}  // namespace doz
