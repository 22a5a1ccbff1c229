#pragma once
// One door slot of a room template. A used slot (a hallway ends there) shows
// its open doorway and hides the wall plug of the active furnishing that
// closes it; an unused slot shows the plug and hides the doorway.
#include "common/Types.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace doz {

class Pass : public Component {
 public:
  bool IsUsed = false;

  // From the room's Location cell to the cell just outside the footprint in front of the door.
  Int2 Offset() const { return _offset; }
  void SetOffset(Int2 offset) { _offset = offset; }
  GameObject* DoorObject() const { return _doorObject.Get(); }
  void SetDoorObject(GameObject* door) { _doorObject = door; }
  GameObject* WallObject() const { return _wallObject.Get(); }
  // The plug of the active furnishing (RoomObject::ActivateSet chooses it);
  // it takes the slot's current state at once.
  void SetWallObject(GameObject* wall);

  void Use(bool used);

 private:
  Int2 _offset{0, 0};
  Ref<GameObject> _doorObject;
  Ref<GameObject> _wallObject;
};

}  // namespace doz
