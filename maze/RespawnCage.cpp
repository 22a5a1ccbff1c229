#include "maze/RespawnCage.h"

#include <glm/geometric.hpp>

#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/physics/Collider.h"
#include "maze/RespawnController.h"
#include "maze/RoomObject.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "player/PlayerStates.h"
#include "services/SoundAction.h"
#include "session/MatchHud.h"
#include "session/MatchPorts.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"

namespace doz {

namespace {

// Spherical interpolation of two vectors: the direction turns by angle, the
// length goes linearly (how the door's angles move).
glm::vec3 SlerpVector(glm::vec3 a, glm::vec3 b, float t) {
  t = Mathf::Clamp01(t);
  float la = glm::length(a), lb = glm::length(b);
  // A zero-length vector has no direction to turn, so the blend is linear. A door starting from
  // zero angles takes this path.
  if (la < Mathf::Epsilon || lb < Mathf::Epsilon) return Mathf::Lerp(a, b, t);
  glm::vec3 na = a / la, nb = b / lb;
  float dot = Mathf::Clamp(glm::dot(na, nb), -1.0f, 1.0f);
  float theta = std::acos(dot) * t;
  // The part of nb at right angles to na, which spans the plane of the turn. For equal directions
  // it vanishes, theta is 0 and na is kept.
  glm::vec3 rel = nb - na * dot;
  glm::vec3 dir = glm::length(rel) < Mathf::Epsilon ? na : glm::normalize(rel);
  return (na * std::cos(theta) + dir * std::sin(theta)) * Mathf::LerpUnclamped(la, lb, t);
}

}  // namespace

RoomObject* RespawnCage::Room() const { return gameObject().GetComponentInParent<RoomObject>(); }

// Gives -1 outside a RespawnController; the senders below refuse a negative index, as the receiver
// could not tell which cage is meant.
int32_t RespawnCage::Index() const {
  RespawnController* controller = gameObject().GetComponentInParent<RespawnController>();
  return controller ? controller->IndexOf(*this) : -1;
}

void RespawnCage::CmdSetOccupied(PlayerId prisonerId, bool lockCage) {
  RoomObject* room = Room();
  int32_t index = Index();
  if (!room || index < 0) {
    app().Log().Error("Cage {} belongs to no room furnishing", gameObject().name());
    return;
  }
  room->SendCageCall("RpcSetOccupied", net::RpcTarget::AllBuffered, index, prisonerId, lockCage);
}

void RespawnCage::CmdUnlock() {
  RoomObject* room = Room();
  int32_t index = Index();
  if (!room || index < 0) {
    app().Log().Error("Cage {} belongs to no room furnishing", gameObject().name());
    return;
  }
  room->SendCageCall("RpcUnlock", net::RpcTarget::All, index);
}

void RespawnCage::CmdOnPlayerLeave() {
  RoomObject* room = Room();
  int32_t index = Index();
  if (!room || index < 0) {
    app().Log().Error("Cage {} belongs to no room furnishing", gameObject().name());
    return;
  }
  room->SendCageCall("RpcOnPlayerLeave", net::RpcTarget::All, index);
}

void RespawnCage::Start() {
  auto* service = net::RoomService::Find(app());
  if (!service) return;
  _playerLeft = service->playerLeft.Subscribe([this](const rooms::PlayerRecord& p) { OnParticipantLeft(p.id); });
}

void RespawnCage::OnParticipantLeft(PlayerId id) {
  // Every client hears of the leave: each opens and frees the leaver's cage itself.
  if (!IsOccupied || id != _prisonerId) return;
  if (_isLocked) RpcUnlock();
  RpcOnPlayerLeave();
}

void RespawnCage::RpcOnPlayerLeave() {
  IsOccupied = false;
  _prisonerId = kNoPlayer;
}

void RespawnCage::RpcSetOccupied(PlayerId prisonerId, bool lockCage) {
  // Two respawns may claim one free cage within a round trip. A cage never
  // holds two prisoners: of two players in the room the lower id keeps it,
  // on every client whatever the order the claims arrived in.
  auto* service = net::RoomService::Find(app());
  bool holderHere = IsOccupied && _prisonerId != prisonerId && service && service->InRoom() &&
                    service->Client().FindPlayer(_prisonerId) != nullptr;
  if (holderHere && prisonerId > _prisonerId) {
    app().Log().Info("Cage {} holds player {}: player {}'s claim is refused", gameObject().name(), _prisonerId,
                     prisonerId);
    return;
  }
  PlayerId displaced = holderHere ? _prisonerId : kNoPlayer;
  if (lockCage)
    Lock();
  else
    RpcUnlock();
  IsOccupied = true;
  _prisonerId = prisonerId;
  if (displaced != kNoPlayer && displaced == service->LocalPlayerId())
    if (IMatchController* match = MatchController::Find(app())) match->OnCageTaken(*this);
}

void RespawnCage::Lock() {
  _releaseAsked = false;
  if (_doorRoutine) StopRoutine(std::exchange(_doorRoutine, 0));
  if (Transform* door = _cageDoor.Get()) {
    door->SetLocalEulerAngles(glm::vec3(0));
    SyncCollidersInChildren(door->gameObject());
  }
  if (GameObject* trigger = _trigger.Get()) trigger->SetActive(true);
  _isLocked = true;
  if (SoundAction* s = _lockSound.Get()) s->Play();
}

void RespawnCage::RpcUnlock() {
  if (_doorRoutine) StopRoutine(std::exchange(_doorRoutine, 0));
  // A cage of an inactive furnishing cannot run routines; its door opens at once.
  if (isActiveAndEnabled())
    _doorRoutine = StartRoutine(OpenDoor());
  else if (Transform* door = _cageDoor.Get()) {
    door->SetLocalEulerAngles(glm::vec3(0, DoorOpenYaw, 0));
    SyncCollidersInChildren(door->gameObject());
  }
  if (GameObject* trigger = _trigger.Get()) trigger->SetActive(false);
  // The volume went away under an ally standing in it: he hears no exit.
  if (_isLocked) ReleaseLocalInteraction();
  _isLocked = false;
  _releaseAsked = false;
  if (SoundAction* s = _unlockSound.Get()) s->Play();
}

// Swings the door from its present angles to DoorOpenYaw, one step per frame. The factor 1 -
// remaining * 2 runs from 0 to 1 because DoorOpenTime is 0.5; another duration needs another
// factor. With 0.25 s left it is 0.5, so a door starting at 0 stands at 127.5 degrees. In the last
// frame remaining may fall below zero, and SlerpVector clamps the factor to 1.
Routine RespawnCage::OpenDoor() {
  Transform* door = _cageDoor.Get();
  if (!door) co_return;
  glm::vec3 start = door->localEulerAngles();
  glm::vec3 end(0, DoorOpenYaw, 0);
  for (float remaining = DoorOpenTime; remaining > 0;) {
    co_await EndOfFrame();
    remaining -= app().Time().deltaTime();
    // Looked up again after each wait, since the door may have gone in the meantime.
    if (Transform* d = _cageDoor.Get()) {
      d->SetLocalEulerAngles(SlerpVector(start, end, 1 - remaining * 2));
      // The leaf is a static box: it blocks only where it was last synced.
      SyncCollidersInChildren(d->gameObject());
    }
  }
  _doorRoutine = 0;
}

void RespawnCage::ReleaseLocalInteraction() {
  for (PlayerController* pc : app().FindObjectsOfType<PlayerController>()) {
    if (!pc->IsOwner() || pc->Carrying()->InteractableObject() != this) continue;
    pc->Carrying()->SetInteractableObject(nullptr);
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->ShowButton(PlayerButton::Action, false);
  }
}

void RespawnCage::Interact(PlayerId) {
  IPlayerDisplay* display = PlayerPorts::Display(app());
  if (IsOccupied) {
    IMatchController* match = MatchController::Find(app());
    int32_t keys = match ? match->KeysAmount() : 0;
    if (keys <= 0) {
      MatchHud::Of(app()).needKeyPanel = true;
      return;
    }
    NetworkManager* network = NetworkManager::Instance();
    auto* prisoner = network ? dynamic_cast<PlayerController*>(network->GetPlayerTag(_prisonerId)) : nullptr;
    // Nobody to free (he left): the key stays with the ally.
    if (!prisoner) {
      app().Log().Error("Cage {} holds player {}, who has no character here: nobody to free", gameObject().name(),
                        _prisonerId);
      return;
    }
    // One ask per lock: the key is spent and the release scored when the
    // prisoner's client takes it (RpcFreedomAnswer).
    if (!_releaseAsked) {
      _releaseAsked = true;
      prisoner->States()->CmdGetFreedom();
    }
  }
  if (display) display->ShowButton(PlayerButton::Action, false);
}

void RespawnCage::OnTriggerExit(Collider& other) {
  if (!IsOccupied || !other.gameObject().CompareTag("Player")) return;
  auto* pc = other.gameObject().GetComponent<PlayerController>();
  // Each client may see the character leave, but only the one owning the prisoner passes, so the
  // call is not sent once per client.
  if (!pc || !pc->IsOwner() || pc->OwnerId() != _prisonerId) return;
  CmdOnPlayerLeave();
}

}  // namespace doz
