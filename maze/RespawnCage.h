#pragma once
// A cage of a respawn room: where a player starts or comes back, open or
// locked, and where allies free him. A player assigned to the cage
// ("RpcSetOccupied") is its prisoner; a locked cage opens for everybody by
// "RpcUnlock", which only the prisoner's client sends (an ally's key, his own
// key or the release game all end in the prisoner's GameController.UnlockCage);
// walking out of the cage's own volume frees it ("RpcOnPlayerLeave", also from
// the prisoner only), and so does his leaving the room. At a locked cage an ally's action button spends one of
// his keys to free the prisoner.
//
// A cage is part of its room object and has no replicated view of its own:
// its calls go through the room object's view, with the cage's index in the
// active furnishing's cage list as their first argument.
#include <cstdint>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/physics/Collider.h"
#include "player/PlayerPorts.h"
#include "services/SoundAction.h"

namespace doz {

class RoomObject;

class RespawnCage : public Component, public IInteractable, public TriggerListener {
 public:
  static constexpr float DoorOpenTime = 0.5f;
  static constexpr float DoorOpenYaw = 255.0f;

  bool IsActive = true;
  bool IsOccupied = false;
  Ref<SoundAction> _lockSound;
  Ref<SoundAction> _unlockSound;

  PlayerId PrisonerId() const { return _prisonerId; }
  bool CheckPrisoner(PlayerId playerId) const { return playerId == _prisonerId; }
  // The door is shut and the allies' volume is up.
  bool IsLocked() const { return _isLocked; }
  Transform* RespawnPoint() const { return _respawnPoint.Get(); }
  Transform* CageDoor() const { return _cageDoor.Get(); }
  GameObject* Trigger() const { return _trigger.Get(); }

  // --- set by the template ---
  void SetRespawnPoint(Transform& t) { _respawnPoint = &t; }
  void SetCageDoor(Transform& t) { _cageDoor = &t; }
  void SetTrigger(GameObject& g) { _trigger = &g; }

  // Sends "RpcSetOccupied" (prisonerId, lockCage) to everybody, buffered.
  void CmdSetOccupied(PlayerId prisonerId, bool lockCage);
  // Sends "RpcUnlock" to everybody.
  void CmdUnlock();
  // Sends "RpcOnPlayerLeave" to everybody.
  void CmdOnPlayerLeave();
  void RpcSetOccupied(PlayerId prisonerId, bool lockCage);
  void RpcUnlock();
  void RpcOnPlayerLeave();
  void Lock();

  // IInteractable: an ally at a locked cage.
  bool IsInteractableActive() const override { return IsActive && _isLocked; }
  void Interact(PlayerId playerId) override;

  // The prisoner walks out of the cage's own volume.
  void OnTriggerExit(Collider& other) override;
  void Start() override;

 private:
  RoomObject* Room() const;
  int32_t Index() const;
  Routine OpenDoor();
  // The local character leaves this cage as its current interactable.
  void ReleaseLocalInteraction();
  // A prisoner who leaves the room frees his cage on every client.
  void OnParticipantLeft(PlayerId id);

  Ref<Transform> _respawnPoint;
  Ref<Transform> _cageDoor;
  Ref<GameObject> _trigger;
  PlayerId _prisonerId = kNoPlayer;
  bool _isLocked = false;
  // This client's ally asked the prisoner to be freed; no second ask until the cage changes.
  bool _releaseAsked = false;
  RoutineId _doorRoutine = 0;
  Subscription _playerLeft;
};

}  // namespace doz
