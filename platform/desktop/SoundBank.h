#pragma once
// The game's sounds as files: "sounds/NAME.wav" under the assets folder, where
// a name may have folders ("sfx/step_stone_1"). Game code names its clips (a
// clip may be known only by name and length); the desktop fills in the
// samples from here when the clip is played.
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/Result.h"
#include "engine/audio/AudioClip.h"

namespace doz {
class Logger;
}

namespace doz::desktop {

// Reads a RIFF/WAVE file of 8- or 16-bit PCM (or 32-bit float), mono or
// stereo (mixed down to mono). A fault says what is wrong.
Result<AudioClip> ReadWav(std::span<const uint8_t> bytes, std::string name);

class SoundBank {
 public:
  SoundBank(std::filesystem::path assetsRoot, Logger& log);
  // The clip with its samples: `clip` itself when it has them, else the file
  // of the same name; null when there is no usable file (logged once per name).
  AudioClipRef Resolve(const AudioClipRef& clip);
  AudioClipRef Load(const std::string& name);
  // Names of every sound file present, folders included ("sfx/beep").
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path _folder;
  Logger& _log;
  std::map<std::string, AudioClipRef, std::less<>> _cache;  // null: tried and failed
};

}  // namespace doz::desktop
