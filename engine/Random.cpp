/*
 * Draws 32-bit words from four words of state and scales them into integers, floats and doubles.
 * Seeding spreads one 64-bit number over that state, so equal seeds followed by the same calls
 * give equal results. Every draw advances the state, so adding, dropping or reordering one changes
 * what later calls return.
 */
#include "engine/Random.h"

namespace doz {

namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
// k must stay within 1 to 31, since a shift by 32 is undefined.
uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void RandomCore::Seed(uint64_t seed) {
  uint64_t x = seed;
  uint64_t a = SplitMix(x), b = SplitMix(x);
  _s[0] = static_cast<uint32_t>(a);
  _s[1] = static_cast<uint32_t>(a >> 32);
  _s[2] = static_cast<uint32_t>(b);
  _s[3] = static_cast<uint32_t>(b >> 32);
  // An all-zero state would yield zeros forever, as xors and rotations cannot leave it.
  if ((_s[0] | _s[1] | _s[2] | _s[3]) == 0) _s[0] = 1;
}

uint32_t RandomCore::NextU32() {
  uint32_t result = Rotl(_s[1] * 5, 7) * 9;
  uint32_t t = _s[1] << 9;
  _s[2] ^= _s[0];
  _s[3] ^= _s[1];
  _s[1] ^= _s[2];
  _s[0] ^= _s[3];
  _s[2] ^= t;
  _s[3] = Rotl(_s[3], 11);
  return result;
}

uint32_t RandomCore::Below(uint32_t bound) {
  if (bound == 0) return 0;
  // Lemire's multiply-and-reject.
  uint64_t m = uint64_t(NextU32()) * bound;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < bound) {
    // For bound 6 the threshold is 2^32 mod 6 = 4, so low words 0 to 3 are redrawn and each result
    // keeps equally many inputs.
    uint32_t threshold = (0u - bound) % bound;
    while (low < threshold) {
      m = uint64_t(NextU32()) * bound;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<uint32_t>(m >> 32);
}

int32_t Random::Range(int32_t min, int32_t max) {
  if (max <= min) return min;
  // Subtracting in 64 bits keeps wide ranges from overflowing; 3 to 7 gives span 4 and results 3
  // to 6.
  uint32_t span = static_cast<uint32_t>(int64_t(max) - int64_t(min));
  return static_cast<int32_t>(int64_t(min) + _core.Below(span));
}

float Random::Range(float min, float max) {
  // 24 random bits over 2^24 - 1 steps reach both ends exactly.
  float u = static_cast<float>(_core.NextU32() >> 8) / 16777215.0f;
  return min + (max - min) * u;
}

// Dividing by 2^24 keeps the largest draw, 16777215 / 16777216, below 1.
float Random::Value() { return static_cast<float>(_core.NextU32() >> 8) / 16777216.0f; }

double SeededRandom::NextDouble() {
  uint64_t hi = _core.NextU32() >> 5, lo = _core.NextU32() >> 6;  // 27 + 26 = 53 bits
  return static_cast<double>((hi << 26) | lo) / 9007199254740992.0;
}

int32_t SeededRandom::Next(int32_t min, int32_t max) {
  if (max <= min) return min;
  uint32_t span = static_cast<uint32_t>(int64_t(max) - int64_t(min));
  return static_cast<int32_t>(int64_t(min) + _core.Below(span));
}

}  // namespace doz
