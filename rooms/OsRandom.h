#pragma once
// Bytes from the operating system's random source, for what a client must not
// be able to guess (room names, private keys). Seeded generators serve games;
// this serves secrets.
#include <cstdint>
#include <span>
#include <string>

#include "common/Result.h"

namespace rooms {

doz::Result<void> FillOsRandom(std::span<uint8_t> out);
// Uniform over [0, bound) without modulo bias; bound > 0.
doz::Result<uint32_t> OsRandomBelow(uint32_t bound);

}  // namespace rooms
