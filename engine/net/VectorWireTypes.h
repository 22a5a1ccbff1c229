#pragma once
// The vector wire types every part of the game sends in its calls: Vec3 (three
// floats) and Int2 (two int32s), little-endian, no header, registered with a
// room service's custom types under one-byte codes. The game's own record
// types (session/WireTypes.h) build on them.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/Types.h"
#include "rooms/Value.h"

namespace doz {

constexpr uint8_t kVec3Code = 'V';
constexpr uint8_t kInt2Code = 'I';

// The bytes of a value; reading needs at least the value's bytes and ignores
// what follows them.
std::vector<uint8_t> SerializeVec3(const Vec3& v);
std::optional<Vec3> DeserializeVec3(std::span<const uint8_t> bytes);
std::vector<uint8_t> SerializeInt2(const Int2& v);
std::optional<Int2> DeserializeInt2(std::span<const uint8_t> bytes);

// Registers Vec3 and Int2; codes already taken stay as they are.
void RegisterVectorWireTypes(rooms::CustomTypes& types);

}  // namespace doz
