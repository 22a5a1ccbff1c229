#pragma once
// What one maze cell holds, and the role of a room. Both travel as int32 on
// the wire, so the values are fixed.
#include <cstdint>

namespace doz {

enum class CellType : int32_t {
  None = 0,     // empty: nothing is built there
  Room = 1,     // covered by a room's footprint
  Hallway = 2,  // a hallway piece stands there
};

enum class RoomType : int32_t {
  Common = 0,
  Respawn = 1,  // players come back here after death
  Start = 2,    // the match starts here; the lift stands here
};

}  // namespace doz
