#pragma once
// One placed room of the maze layout. Rooms are owned by the layout's room
// list; LinkedRooms points into that list and stays valid until the next
// generation.
#include <cstdint>
#include <vector>

#include "common/Types.h"
#include "engine/Ref.h"
#include "maze/CellType.h"
#include "maze/RoomPasses.h"

namespace doz {

class RoomObject;  // the built room, made by the world build

class Room {
 public:
  Room(Int2 location, Int2 size, int32_t templateIndex)
      : bounds{location.x, location.y, size.x, size.y}, templateIndex(templateIndex) {}

  // Appends only a room that is not linked yet.
  void AddLinkedRoom(Room& room);
  void SetRoomObject(Ref<RoomObject> obj) { RoomObj = obj; }

  // Open overlap: rooms that only touch along an edge do not intersect.
  static bool Intersect(const IntRect& a, const IntRect& b);

  IntRect bounds;
  int32_t templateIndex = -1;  // -1 on clients, which never need it
  Ref<RoomObject> RoomObj;
  RoomType Type = RoomType::Common;
  bool IsLiftPart = false;
  // The furnishing the room was built with (drawn right after its placement).
  int32_t SetIndex = 0;
  std::vector<Room*> LinkedRooms;
  // Door slots of the room's template, with the ones hallways end at.
  RoomPasses Passes;
};

}  // namespace doz
