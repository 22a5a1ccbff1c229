/*
 * Links rooms without duplicates and tests overlap: spans 0 to 4 and 4 to 8 are apart, since 4 >=
 * 4.
 */
#include "maze/Room.h"

#include <algorithm>

namespace doz {

void Room::AddLinkedRoom(Room& room) {
  if (std::find(LinkedRooms.begin(), LinkedRooms.end(), &room) == LinkedRooms.end()) LinkedRooms.push_back(&room);
}

bool Room::Intersect(const IntRect& a, const IntRect& b) {
  return !(a.x >= b.x + b.width || b.x >= a.x + a.width || a.y >= b.y + b.height || b.y >= a.y + a.height);
}

}  // namespace doz
