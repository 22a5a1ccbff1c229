#pragma once
// Push-to-talk voice on the desktop: the microphone through SDL2's capture
// device, Opus frames out through a send function (the room service's
// unreliable channel), and the other players' frames decoded and mixed into
// a playback device, each speaker with its own gain (distance to its
// character, set by the game) under the voice volume.
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>

#include "platform/VoiceRecorder.h"
#include "platform/desktop/VoiceCodec.h"

namespace doz {
class Logger;
}

namespace doz::desktop {

class VoiceChat : public VoiceRecorder {
 public:
  using SendFn = std::function<bool(std::span<const uint8_t>)>;
  // `microphoneAllowed` is the desktop's answer to the permission question.
  // Without `playback` nothing is opened for listening and MixInto is the only way out (tests).
  VoiceChat(Logger& log, SendFn send, bool microphoneAllowed, bool playback = true);
  ~VoiceChat() override;
  VoiceChat(const VoiceChat&) = delete;
  VoiceChat& operator=(const VoiceChat&) = delete;

  bool IsRecording() const override { return _capture != 0; }
  // (Re)opens the microphone; false when there is none or it is not allowed.
  bool RestartRecording();
  void StartRecording() override { RestartRecording(); }
  void StopRecording();
  bool IsTransmitEnabled() const override { return _transmit; }
  void SetTransmitEnabled(bool on) override { _transmit = on; }
  // The desktop answers the permission question from its settings, not by asking.
  void RequestPermission(std::string_view permission) override;

  // Once per frame: what the microphone heard goes out in whole frames while transmitting.
  void Pump();
  // Encodes and sends PCM as if the microphone had heard it (a recorded stream).
  void Transmit(std::span<const int16_t> pcm);
  // Another player's packet; a bad one is logged and dropped.
  void Receive(int32_t speaker, std::span<const uint8_t> packet);
  void SetVolume(float gain) { _volume = gain; }
  void SetSpeakerGain(int32_t speaker, float gain);
  // Sound of this speaker arrived in the last half second.
  bool IsSpeaking(int32_t speaker) const;
  // Decoded samples waiting for a speaker (for tests and the speaker icon).
  size_t Buffered(int32_t speaker) const;
  // Takes up to `out.size()` mixed samples as the playback device would.
  void MixInto(std::span<float> out);

 private:
  static void PlaybackCallback(void* self, uint8_t* stream, int len);
  bool OpenPlayback();
  void Lock() const;
  void Unlock() const;

  Logger& _log;
  SendFn _send;
  bool _allowed;
  bool _transmit = false;
  SDL_AudioDeviceID _capture = 0, _playback = 0;
  std::unique_ptr<VoiceEncoder> _encoder;
  std::vector<int16_t> _pending;  // captured, not yet a whole frame
  struct Speaker {
    std::unique_ptr<VoiceDecoder> decoder;
    std::deque<float> samples;  // guarded by the playback lock
    float gain = 1;
    uint64_t lastHeardMs = 0;
    uint64_t lastErrorMs = 0;
  };
  std::map<int32_t, Speaker> _speakers;
  float _volume = 1;
};

}  // namespace doz::desktop
