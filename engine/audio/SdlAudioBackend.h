#pragma once
// Plays the submitted voices through an SDL2 audio device (desktop client).
// The device callback runs on SDL's thread and reads a snapshot of the voices
// that Submit swaps in under the device lock.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/AudioSystem.h"

namespace doz {

class Logger;

class SdlAudioBackend : public AudioBackend {
 public:
  // Null (logged) when no audio device can be opened.
  static std::unique_ptr<SdlAudioBackend> Open(Logger& log);
  ~SdlAudioBackend() override;
  void Submit(const std::vector<Voice>& voices) override;

 private:
  SdlAudioBackend() = default;
  static void Callback(void* self, uint8_t* stream, int len);
  void Mix(float* out, int frames);

  uint32_t _device = 0;
  int _rate = 48000;
  struct Playing {
    Voice voice;
    double position = 0;  // in source samples
  };
  std::map<uint64_t, Playing> _playing;  // guarded by the device lock
};

}  // namespace doz
