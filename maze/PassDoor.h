#pragma once
// A door standing in a room's doorway. It has no replicated view of its own:
// its "RpcOpen" goes through the room object's view with the index of its
// door slot first (RoomObject::SendDoorCall), and the room hands the opening
// back to the door of that slot.
#include "common/Types.h"
#include "engine/Mathf.h"

namespace doz {

class IPassDoor {
 public:
  virtual ~IPassDoor() = default;
  virtual void RpcOpen(Vec3 opener) = 0;
};

}  // namespace doz
