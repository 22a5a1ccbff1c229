#pragma once
// Deterministic random sources. No standard-library distributions: their
// output differs between library implementations, and one seed must give one
// maze on every machine.
#include <cstdint>

namespace doz {

// xoshiro128** seeded through splitmix64.
class RandomCore {
 public:
  explicit RandomCore(uint64_t seed = 0) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  // Uniform over [0, bound) without modulo bias; 0 when bound is 0.
  uint32_t Below(uint32_t bound);

 private:
  uint32_t _s[4] = {};
};

// The process-wide source of a client (one per App).
class Random {
 public:
  explicit Random(uint64_t seed = 0) : _core(seed) {}
  void InitState(uint64_t seed) { _core.Seed(seed); }
  // Uniform integer over [min, max); never yields max. Returns min when max <= min.
  int32_t Range(int32_t min, int32_t max);
  // Uniform float over [min, max], both ends reachable.
  float Range(float min, float max);
  // Uniform float over [0, 1).
  float Value();
  // A uniformly random unit vector inside the unit circle is rarely needed; keep the API small.

 private:
  RandomCore _core;
};

// The seeded generator of doubles of a maze generation: made anew from an
// integer seed, draws doubles in [0, 1).
class SeededRandom {
 public:
  explicit SeededRandom(int32_t seed) : _core(static_cast<uint64_t>(static_cast<int64_t>(seed)) ^ 0x5EEDu) {}
  double NextDouble();
  // Uniform integer over [min, max).
  int32_t Next(int32_t min, int32_t max);

 private:
  RandomCore _core;
};

}  // namespace doz
