/*
 * Keeps used door slots as bits, so choosing a slot twice counts once.
 */
#include "maze/RoomPasses.h"

#include <bit>

namespace doz {

int32_t RoomPasses::PassCount() const { return std::popcount(_used); }

std::optional<Int2> RoomPasses::UseNearestPass(Int2 target) {
  if (_offsets.empty()) return std::nullopt;
  int32_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (int32_t i = 0; i < Count(); ++i) {
    Int2 d = Cell(i) - target;
    int64_t distance = int64_t(d.x) * d.x + int64_t(d.y) * d.y;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  // The 1 is widened first because slots reach 63, beyond a 32-bit shift.
  _used |= uint64_t(1) << best;
  return Cell(best);
}

}  // namespace doz
