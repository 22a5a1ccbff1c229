/*
 * Moves the window size, the fullscreen flag and the microphone permission between the key-value
 * store and a plain struct, and reads a "WxH" text. Load and ParseSize share one bounds check.
 */
#include "apps/dozivaduv/DisplaySettings.h"

#include <charconv>

#include "engine/App.h"
#include "engine/KeyValueStore.h"

namespace doz::app {
namespace {
const std::string kWidth = "ScreenWidth";
const std::string kHeight = "ScreenHeight";
const std::string kFullscreen = "Fullscreen";
const std::string kMicrophone = "MicrophoneAllowed";

bool InBounds(int v) { return v >= DisplaySettings::kMinSize && v <= DisplaySettings::kMaxSize; }
}  // namespace

DisplaySettings DisplaySettings::Load(const KeyValueStore& store) {
  DisplaySettings s;
  int w = store.GetInt(kWidth, s.width), h = store.GetInt(kHeight, s.height);
  // The size is taken as a pair: a stored 1920 with a height of 100 keeps 1280x720.
  if (InBounds(w) && InBounds(h)) {
    s.width = w;
    s.height = h;
  }
  s.fullscreen = store.GetInt(kFullscreen, 0) != 0;
  s.microphoneAllowed = store.GetInt(kMicrophone, 1) != 0;
  return s;
}

void DisplaySettings::Save(KeyValueStore& store) const {
  store.SetInt(kWidth, width);
  store.SetInt(kHeight, height);
  store.SetInt(kFullscreen, fullscreen ? 1 : 0);
  store.SetInt(kMicrophone, microphoneAllowed ? 1 : 0);
  // A failed write is only logged, so the caller goes on; the log is that of the current App.
  if (auto saved = store.Save(); !saved) App::Current().Log().Error("Display settings not saved: {}", saved.Error());
}

std::optional<std::pair<int, int>> ParseSize(const std::string& text) {
  auto x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  int w = 0, h = 0;
  auto r1 = std::from_chars(text.data(), text.data() + x, w);
  auto r2 = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
  // The end pointers must match too, since from_chars stops quietly at the first odd character:
  // "800x600px" fails here.
  if (r1.ec != std::errc() || r1.ptr != text.data() + x || r2.ec != std::errc() ||
      r2.ptr != text.data() + text.size() || !InBounds(w) || !InBounds(h))
    return std::nullopt;
  return std::make_pair(w, h);
}

}  // namespace doz::app
