/*
 * Computes SHA-256 piece by piece and builds HMAC on top of it, with a hex printer and a digest
 * comparison beside them. Update cuts its input into 64-byte blocks that Block folds into the
 * eight-word state; a tail shorter than a block waits in the buffer for the next call. Final sends
 * the padding through the same Update and so changes the state: an object yields one digest and
 * must not be used again after it.
 */
#include "rooms/Hmac.h"

#include <algorithm>
#include <cstring>

namespace rooms {

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `n` must lie in 1..31, as a shift by 32 is undefined; the rotations here use 2 to 25.
constexpr uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

Sha256::Sha256()
    : _state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

// Reads exactly 64 bytes from `p`. The words are put together by shifts, big-endian, so the digest
// is the same on hosts of either byte order. The sums rely on unsigned wrap-around modulo 2^32.
void Sha256::Block(const uint8_t* p) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = (uint32_t(p[4 * i]) << 24) | (uint32_t(p[4 * i + 1]) << 16) | (uint32_t(p[4 * i + 2]) << 8) |
           uint32_t(p[4 * i + 3]);
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = _state[0], b = _state[1], c = _state[2], d = _state[3];
  uint32_t e = _state[4], f = _state[5], g = _state[6], h = _state[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The rounds' result is added to the old state rather than replacing it, which chains each block
  // to those before it.
  _state[0] += a;
  _state[1] += b;
  _state[2] += c;
  _state[3] += d;
  _state[4] += e;
  _state[5] += f;
  _state[6] += g;
  _state[7] += h;
}

void Sha256::Update(std::span<const uint8_t> data) {
  _length += data.size();
  size_t i = 0;
  // A partial block is topped up first: with 60 bytes buffered and 10 arriving, 4 complete the
  // block and the other 6 end up in the buffer.
  if (_buffered > 0) {
    size_t n = std::min(data.size(), 64 - _buffered);
    std::memcpy(_buffer.data() + _buffered, data.data(), n);
    _buffered += n;
    i = n;
    // Still short of a block, so all the input is already buffered; going on would reset
    // `_buffered` and lose it.
    if (_buffered < 64) return;
    Block(_buffer.data());
    _buffered = 0;
  }
  for (; i + 64 <= data.size(); i += 64) Block(data.data() + i);
  std::memcpy(_buffer.data(), data.data() + i, data.size() - i);
  _buffered = data.size() - i;
}

Digest Sha256::Final() {
  // Taken before the padding goes through Update, which adds to `_length` as well.
  uint64_t bits = _length * 8;
  uint8_t pad[72] = {0x80};
  // The padding must leave room for the 8 length bytes at the end of a block. With 3 bytes
  // buffered it is 53 long (3 + 53 + 8 = 64); with 60 it spills into a second block (60 + 60 + 8 =
  // 128). The longest case, 56 buffered, fills `pad` exactly: 64 + 8 = 72.
  size_t padLength = (_buffered < 56 ? 56 : 120) - _buffered;
  for (int i = 0; i < 8; ++i) pad[padLength + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  Update(std::span<const uint8_t>(pad, padLength + 8));
  Digest out;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(_state[i] >> (24 - 8 * j));
  return out;
}

Digest Sha256Of(std::span<const uint8_t> data) {
  Sha256 h;
  h.Update(data);
  return h.Final();
}

Digest HmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> message) {
  std::array<uint8_t, 64> block{};
  // A key longer than a block is replaced by its digest; a shorter one is filled up with zeros.
  if (key.size() > block.size()) {
    Digest k = Sha256Of(key);
    std::memcpy(block.data(), k.data(), k.size());
  } else {
    std::memcpy(block.data(), key.data(), key.size());
  }
  std::array<uint8_t, 64> inner, outer;
  for (size_t i = 0; i < block.size(); ++i) {
    inner[i] = block[i] ^ 0x36;
    outer[i] = block[i] ^ 0x5c;
  }
  Sha256 in;
  in.Update(inner);
  in.Update(message);
  Digest innerDigest = in.Final();
  Sha256 out;
  out.Update(outer);
  out.Update(innerDigest);
  return out.Final();
}

Digest HmacSha256(std::string_view key, std::string_view message) {
  return HmacSha256(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(key.data()), key.size()),
                    std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(message.data()), message.size()));
}

std::string ToHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

bool EqualInConstantTime(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (a.size() != b.size()) return false;
  uint8_t diff = 0;
  // Differences are gathered over the whole length, since leaving at the first one would show in
  // the time taken.
  for (size_t i = 0; i < a.size(); ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}

}  // namespace rooms
