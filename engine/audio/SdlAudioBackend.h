#pragma once
// Plays the submitted voices through an SDL2 audio device (desktop client),
// mixed to stereo: each voice's gain, and its pan between the ears. The
// device callback runs on SDL's thread and reads a snapshot of the voices
// that Submit swaps in under the device lock.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/AudioSystem.h"

namespace doz {

class Logger;

// Left and right gains of a pan (-1 left .. +1 right): 1 and 1 in the middle.
void PanGains(float pan, float& left, float& right);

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

 public:
  int SampleRate() const { return _rate; }

 private:
  struct Playing {
    Voice voice;
    double position = 0;  // in source samples
  };
  std::map<uint64_t, Playing> _playing;  // guarded by the device lock
};

}  // namespace doz
