/*
 * Turns Vec3 and Int2 into raw bytes and back, and registers both pairs of functions with a room's
 * custom types. Each serializer copies the members into a plain array first, so the byte order
 * follows that array and not the layout of the vector type.
 */
#include "engine/net/VectorWireTypes.h"

#include <cstring>

namespace doz {

namespace {

// Little-endian machines only, as the wire.
template <class T, size_t N>
std::vector<uint8_t> Pack(const T (&values)[N]) {
  std::vector<uint8_t> out(sizeof(T) * N);
  std::memcpy(out.data(), values, out.size());
  return out;
}

template <class T, size_t N>
bool Unpack(std::span<const uint8_t> bytes, T (&values)[N]) {
  // Three floats need 12 bytes: 11 fail with values untouched, and the caller returns nullopt
  // before reading its uninitialized array.
  if (bytes.size() < sizeof(T) * N) return false;
  std::memcpy(values, bytes.data(), sizeof(T) * N);
  return true;
}

}  // namespace

std::vector<uint8_t> SerializeVec3(const Vec3& v) {
  const float parts[3] = {v.x, v.y, v.z};
  return Pack(parts);
}

std::optional<Vec3> DeserializeVec3(std::span<const uint8_t> bytes) {
  float parts[3];
  if (!Unpack(bytes, parts)) return std::nullopt;
  return Vec3(parts[0], parts[1], parts[2]);
}

std::vector<uint8_t> SerializeInt2(const Int2& v) {
  const int32_t parts[2] = {v.x, v.y};
  return Pack(parts);
}

std::optional<Int2> DeserializeInt2(std::span<const uint8_t> bytes) {
  int32_t parts[2];
  if (!Unpack(bytes, parts)) return std::nullopt;
  return Int2(parts[0], parts[1]);
}

void RegisterVectorWireTypes(rooms::CustomTypes& types) {
  types.Register<Vec3>(kVec3Code, SerializeVec3, DeserializeVec3);
  types.Register<Int2>(kInt2Code, SerializeInt2, DeserializeInt2);
}

}  // namespace doz
