/*
 * Compares and hashes points by position, whereas edges compare the addresses of their ends.
 */
#include "maze/Graphs.h"

#include <bit>

namespace doz::Graphs {

int32_t FloatHash(float value) {
  if (value == 0.0f) return 0;
  return std::bit_cast<int32_t>(value);
}

bool Vertex<void>::Equals(const Vertex& other) const {
  Vec3 d = Position - other.Position;
  return d.x * d.x + d.y * d.y + d.z * d.z < 9.99999944e-11f;
}

int32_t Vertex<void>::GetHashCode() const {
  // Shifting as unsigned simply drops the bits pushed past the top.
  return FloatHash(Position.x) ^ static_cast<int32_t>(static_cast<uint32_t>(FloatHash(Position.y)) << 2) ^
         (FloatHash(Position.z) >> 2);
}

}  // namespace doz::Graphs
