#pragma once
// The door slots of one placed room as the hallway router sees them: the
// room's Location cell, the slot offsets of its template, and which slots a
// hallway ends at. The layout decides the doors here; the room object of the
// world build shows a door at every used slot (same order as the template's
// slots) and walls off the others.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "common/Types.h"

namespace doz {

class RoomPasses {
 public:
  // Templates may carry at most this many slots (checked when they load).
  static constexpr int kMaxPasses = 64;

  RoomPasses() = default;
  // `offsets` must outlive this record (they belong to the room template).
  RoomPasses(Int2 location, std::span<const Int2> offsets)
      : _location(location), _offsets(offsets.first(std::min<size_t>(offsets.size(), kMaxPasses))) {}

  // The cell at the floor of the room's centre; every offset starts here.
  Int2 Location() const { return _location; }
  int32_t Count() const { return static_cast<int32_t>(_offsets.size()); }
  Int2 Offset(int32_t i) const { return _offsets[static_cast<size_t>(i)]; }
  // The cell just outside the footprint in front of slot i.
  Int2 Cell(int32_t i) const { return _location + Offset(i); }
  bool IsUsed(int32_t i) const { return (_used >> i) & 1u; }
  // Number of used doors.
  int32_t PassCount() const;

  // Marks the slot whose cell is nearest to target (squared distance; the
  // first slot wins ties) as used and returns its cell; none without slots.
  std::optional<Int2> UseNearestPass(Int2 target);

 private:
  Int2 _location{0, 0};
  std::span<const Int2> _offsets;
  uint64_t _used = 0;
};

}  // namespace doz
