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

#include "engine/Event.h"
#include "platform/VoiceRecorder.h"
#include "platform/desktop/VoiceCodec.h"

namespace doz {
class App;
class Logger;
}  // namespace doz

namespace doz::desktop {

class VoiceChat;

// A client's voice chat on its room service, installed as the App's primary
// recorder (which owns it); the subscription feeds it the others' frames.
struct VoiceLink {
  VoiceChat* chat = nullptr;  // null: the App has no room service
  Subscription incoming;
};

class VoiceChat : public VoiceRecorder {
 public:
  // Frames out on the room service's unreliable channel, the others' frames in from its dispatch.
  static VoiceLink Attach(App& app, bool microphoneAllowed, bool playback = true);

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
  // What the microphone heard (or a recorded stream): sent in whole frames
  // while transmitting, dropped while silent.
  void Transmit(std::span<const int16_t> pcm);
  // Another player's packet; a bad one is logged and dropped.
  void Receive(int32_t speaker, std::span<const uint8_t> packet);
  void SetVolume(float gain) { _volume = gain; }
  void SetSpeakerGain(int32_t speaker, float gain);
  float SpeakerGain(int32_t speaker) const;
  // Once per frame: each speaker is heard at its character (the scene's
  // VoiceSpeaker of that player) from the audio listener; a speaker without
  // a character in the scene (the lobby) is heard at full loudness.
  void PlaceSpeakers(const App& app);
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
