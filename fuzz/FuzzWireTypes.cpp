// One of the four custom-type readers (chosen at build time): it never reads
// out of bounds, and what it reads writes back to the bytes it read.
#include <cstdlib>
#include <cstring>

#include "session/WireTypes.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
[[maybe_unused]] bool SamePrefix(const doz::Bytes& written, const uint8_t* data, size_t size) {
  return written.size() <= size && std::memcmp(written.data(), data, written.size()) == 0;
}
[[maybe_unused]] bool SameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
#if defined(FUZZ_VEC3)
  auto v = doz::DeserializeVec3(in);
  Check(v.has_value() == (size >= 12));
  if (v) {
    auto again = doz::DeserializeVec3(doz::SerializeVec3(*v));
    Check(SameBits(again->x, v->x) && SameBits(again->y, v->y) && SameBits(again->z, v->z));
    Check(SamePrefix(doz::SerializeVec3(*v), data, size));
  }
#elif defined(FUZZ_INT2)
  auto v = doz::DeserializeInt2(in);
  Check(v.has_value() == (size >= 8));
  if (v) Check(SamePrefix(doz::SerializeInt2(*v), data, size));
#elif defined(FUZZ_ROOMINFO)
  auto v = doz::DeserializeRoomInfo(in);
  Check(v.has_value() == (size >= 25));
  if (v) {
    Check(v->LinkedRoomIds.size() == (size - 25) / 4);
    doz::Bytes written = doz::SerializeRoomInfo(*v);
    // The lift flag byte is normalised to 0/1; everything else is byte for byte.
    Check(written.size() <= size);
    Check(std::memcmp(written.data(), data, 24) == 0 && written[24] == (data[24] != 0));
    Check(std::memcmp(written.data() + 25, data + 25, written.size() - 25) == 0);
  }
#elif defined(FUZZ_LEADERBOARD)
  auto v = doz::DeserializePlayerLeaderboardInfo(in);
  Check(v.has_value() == (size >= 25));
  if (v) {
    doz::Bytes written = doz::SerializePlayerLeaderboardInfo(*v);
    Check(std::memcmp(written.data(), data, 24) == 0 && written[24] == (data[24] != 0));
  }
#endif
  return 0;
}
