#pragma once
// The desktop's own settings in the profile store: window size, fullscreen
// and whether the microphone may be used. (Volumes and the language are the
// game's keys, "SoundVolume", "VoiceVolume" and "Language".)
#include <optional>
#include <string>

namespace doz {
class KeyValueStore;
}

namespace doz::app {

struct DisplaySettings {
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool microphoneAllowed = true;

  static constexpr int kMinSize = 320, kMaxSize = 16384;
  // Stored values outside the bounds fall back to the defaults.
  static DisplaySettings Load(const KeyValueStore& store);
  // Writes and flushes.
  void Save(KeyValueStore& store) const;
};

// "WxH" with both in the bounds; none otherwise.
std::optional<std::pair<int, int>> ParseSize(const std::string& text);

}  // namespace doz::app
