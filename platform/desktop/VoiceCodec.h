#pragma once
// Voice frames: 20 ms of 48 kHz mono, Opus-encoded, behind a 16-bit sequence
// number so the receiver hears a lost frame as a short concealment instead of
// a click. A packet is [sequence, little-endian u16][Opus bytes].
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/Result.h"

struct OpusEncoder;
struct OpusDecoder;

namespace doz::desktop {

constexpr int kVoiceRate = 48000;
constexpr int kVoiceFrameSamples = 960;  // 20 ms
constexpr size_t kMaxVoicePacket = 400;  // far above what 24 kbit/s makes of 20 ms

class VoiceEncoder {
 public:
  static Result<std::unique_ptr<VoiceEncoder>> Create(int bitrate = 24000);
  ~VoiceEncoder();
  // One frame of kVoiceFrameSamples samples into one packet.
  Result<std::vector<uint8_t>> Encode(std::span<const int16_t> frame);

 private:
  VoiceEncoder() = default;
  OpusEncoder* _enc = nullptr;
  uint16_t _sequence = 0;
};

class VoiceDecoder {
 public:
  static Result<std::unique_ptr<VoiceDecoder>> Create();
  ~VoiceDecoder();
  // The packet's samples, after up to a few concealed frames for packets lost
  // before it. A packet older than the last one (reordered) gives nothing; a
  // malformed one fails and changes nothing.
  Result<std::vector<int16_t>> Decode(std::span<const uint8_t> packet);

 private:
  VoiceDecoder() = default;
  OpusDecoder* _dec = nullptr;
  bool _started = false;
  uint16_t _last = 0;
};

}  // namespace doz::desktop
