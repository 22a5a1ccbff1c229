/*
 * Swaps each voice's clip for the one the sound bank resolves and passes the list on to the SDL
 * device, leaving out voices without a resolved clip.
 */
#include "platform/desktop/DesktopAudio.h"

#include "engine/audio/SdlAudioBackend.h"

namespace doz::desktop {

std::unique_ptr<DesktopAudio> DesktopAudio::Open(SoundBank& bank, Logger& log) {
  auto device = SdlAudioBackend::Open(log);
  if (!device) return nullptr;
  // The constructor is private, so make_unique cannot call it.
  return std::unique_ptr<DesktopAudio>(new DesktopAudio(bank, std::move(device)));
}

DesktopAudio::DesktopAudio(SoundBank& bank, std::unique_ptr<SdlAudioBackend> device)
    : _bank(bank), _device(std::move(device)) {}

DesktopAudio::~DesktopAudio() = default;

void DesktopAudio::Submit(const std::vector<Voice>& voices) {
  // Kept as a member so its storage is reused between submits.
  _resolved.clear();
  for (const Voice& v : voices) {
    Voice r = v;
    r.clip = _bank.Resolve(v.clip);
    if (r.clip) _resolved.push_back(std::move(r));
  }
  _device->Submit(_resolved);
}

}  // namespace doz::desktop
