#pragma once
// The desktop's audio back-end: the engine's SDL2 back-end, fed with clips
// whose samples come from the sound files when game code named them only.
#include <memory>

#include "engine/audio/AudioSystem.h"
#include "platform/desktop/SoundBank.h"

namespace doz {
class SdlAudioBackend;
}

namespace doz::desktop {

class DesktopAudio : public AudioBackend {
 public:
  // Null (logged) without a sound device: the game then runs silent.
  static std::unique_ptr<DesktopAudio> Open(SoundBank& bank, Logger& log);
  ~DesktopAudio() override;
  void Submit(const std::vector<Voice>& voices) override;

 private:
  DesktopAudio(SoundBank& bank, std::unique_ptr<SdlAudioBackend> device);
  SoundBank& _bank;
  std::unique_ptr<SdlAudioBackend> _device;
  std::vector<Voice> _resolved;
};

}  // namespace doz::desktop
