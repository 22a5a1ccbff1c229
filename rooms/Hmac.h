#pragma once
// SHA-256 and HMAC-SHA-256: the keyed hashes of the lobby directory (hidden
// rooms' keys, the names' entries) and the redirect tickets' seals.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace rooms {

using Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void Update(std::span<const uint8_t> data);
  void Update(std::string_view text) {
    Update(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  Digest Final();

 private:
  void Block(const uint8_t* block);
  std::array<uint32_t, 8> _state;
  std::array<uint8_t, 64> _buffer{};
  size_t _buffered = 0;
  uint64_t _length = 0;
};

Digest Sha256Of(std::span<const uint8_t> data);
Digest HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> message);
Digest HmacSha256(std::string_view key, std::string_view message);
std::string ToHex(std::span<const uint8_t> bytes);
// Compares in time that depends on the length alone, not on where the first difference is.
bool EqualInConstantTime(std::span<const uint8_t> a, std::span<const uint8_t> b);

}  // namespace rooms
