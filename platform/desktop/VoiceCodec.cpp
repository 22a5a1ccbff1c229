/*
 * Wraps Opus so that each encoded frame carries a sequence number and the decoder can use it to
 * spot late, repeated and lost packets. Both sides keep state from one packet to the next, so a
 * stream needs its own encoder and decoder.
 */
#include "platform/desktop/VoiceCodec.h"

#include <opus.h>

#include <algorithm>
#include <string>

namespace doz::desktop {

Result<std::unique_ptr<VoiceEncoder>> VoiceEncoder::Create(int bitrate) {
  int err = 0;
  // Owned from the start, so a failed creation is cleaned up by the destructor, which accepts a
  // null handle.
  std::unique_ptr<VoiceEncoder> e(new VoiceEncoder());
  e->_enc = opus_encoder_create(kVoiceRate, 1, OPUS_APPLICATION_VOIP, &err);
  if (err != OPUS_OK || !e->_enc) return Failure(std::string("voice encoder: ") + opus_strerror(err));
  opus_encoder_ctl(e->_enc, OPUS_SET_BITRATE(bitrate));
  return e;
}

VoiceEncoder::~VoiceEncoder() {
  if (_enc) opus_encoder_destroy(_enc);
}

Result<std::vector<uint8_t>> VoiceEncoder::Encode(std::span<const int16_t> frame) {
  if (frame.size() != static_cast<size_t>(kVoiceFrameSamples))
    return Failure("voice encoder: a frame is " + std::to_string(kVoiceFrameSamples) + " samples");
  std::vector<uint8_t> packet(2 + kMaxVoicePacket);
  int n =
      opus_encode(_enc, frame.data(), kVoiceFrameSamples, packet.data() + 2, static_cast<opus_int32>(kMaxVoicePacket));
  if (n < 0) return Failure(std::string("voice encoder: ") + opus_strerror(n));
  // Low byte first: sequence 258 is stored as 2, 1. The counter moves only after a successful
  // encode, so a failure leaves no gap for the receiver to conceal, and it wraps from 65535 to 0.
  packet[0] = static_cast<uint8_t>(_sequence);
  packet[1] = static_cast<uint8_t>(_sequence >> 8);
  ++_sequence;
  packet.resize(2 + static_cast<size_t>(n));
  return packet;
}

Result<std::unique_ptr<VoiceDecoder>> VoiceDecoder::Create() {
  int err = 0;
  std::unique_ptr<VoiceDecoder> d(new VoiceDecoder());
  d->_dec = opus_decoder_create(kVoiceRate, 1, &err);
  if (err != OPUS_OK || !d->_dec) return Failure(std::string("voice decoder: ") + opus_strerror(err));
  return d;
}

VoiceDecoder::~VoiceDecoder() {
  if (_dec) opus_decoder_destroy(_dec);
}

Result<std::vector<int16_t>> VoiceDecoder::Decode(std::span<const uint8_t> packet) {
  if (packet.size() < 3 || packet.size() > 2 + kMaxVoicePacket) return Failure("voice packet of a wrong size");
  uint16_t seq = static_cast<uint16_t>(packet[0] | packet[1] << 8);
  // Sequence distance with wrap-around: 1 is the next frame, above 0x8000 is the past.
  uint16_t ahead = static_cast<uint16_t>(seq - _last);
  // The first packet is accepted with any number. After 65535, number 1 is 2 ahead, so one frame
  // was lost; a repeat is 0 ahead and yields nothing.
  if (_started && (ahead == 0 || ahead > 0x8000)) return std::vector<int16_t>{};
  // Checks the duration from the packet's header before the decoder's state is touched.
  int frames = opus_packet_get_nb_samples(packet.data() + 2, static_cast<opus_int32>(packet.size() - 2), kVoiceRate);
  if (frames <= 0 || frames > kVoiceFrameSamples) return Failure("voice packet is not one Opus frame of 20 ms or less");
  std::vector<int16_t> out;
  // Conceal up to three lost frames; after a longer gap the talker paused.
  int lost = _started ? std::min<int>(ahead - 1, 3) : 0;
  // Room for the concealed frames and then the real one: 5 ahead means 4 lost, capped at 3, so 4 *
  // 960 = 3840 samples.
  out.resize(static_cast<size_t>(kVoiceFrameSamples) * static_cast<size_t>(lost + 1));
  for (int i = 0; i < lost; ++i)
    if (opus_decode(_dec, nullptr, 0, out.data() + static_cast<size_t>(i) * kVoiceFrameSamples, kVoiceFrameSamples, 0) <
        0)
      std::fill_n(out.data() + static_cast<size_t>(i) * kVoiceFrameSamples, kVoiceFrameSamples, int16_t{0});
  int n = opus_decode(_dec, packet.data() + 2, static_cast<opus_int32>(packet.size() - 2),
                      out.data() + static_cast<size_t>(lost) * kVoiceFrameSamples, kVoiceFrameSamples, 0);
  if (n < 0) return Failure(std::string("voice packet does not decode: ") + opus_strerror(n));
  // Trims the tail when the real frame is shorter than 20 ms.
  out.resize(static_cast<size_t>(lost) * kVoiceFrameSamples + static_cast<size_t>(n));
  _started = true;
  // Recorded only after a successful decode, so a packet that failed counts as lost when the next
  // one arrives.
  _last = seq;
  return out;
}

}  // namespace doz::desktop
