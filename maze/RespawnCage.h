#pragma once
// A cage of a respawn room: where a player starts or comes back, open or
// locked. This is the cage's part that the maze start needs: its respawn
// point, its door, its interaction volume and the occupied state with
// "RpcSetOccupied" and "RpcUnlock". The rescue by allies comes with the
// match rules.
//
// A cage is part of its room object and has no replicated view of its own:
// its calls go through the room object's view, with the cage's index in the
// active furnishing's cage list as their first argument.
#include <cstdint>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace doz {

class RoomObject;

class RespawnCage : public Component {
 public:
  static constexpr float DoorOpenTime = 0.5f;
  static constexpr float DoorOpenYaw = 255.0f;

  bool IsOccupied = false;
  PlayerId PrisonerId() const { return _prisonerId; }
  bool CheckPrisoner(PlayerId playerId) const { return playerId == _prisonerId; }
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
  void RpcSetOccupied(PlayerId prisonerId, bool lockCage);
  void RpcUnlock();
  void Lock();

 private:
  RoomObject* Room() const;
  int32_t Index() const;
  Routine OpenDoor();

  Ref<Transform> _respawnPoint;
  Ref<Transform> _cageDoor;
  Ref<GameObject> _trigger;
  PlayerId _prisonerId = kNoPlayer;
  RoutineId _doorRoutine = 0;
};

}  // namespace doz
