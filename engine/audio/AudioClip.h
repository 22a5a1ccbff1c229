#pragma once
// A sound: its name, length and (when loaded) mono samples. Clips are shared,
// immutable configuration.
#include <memory>
#include <string>
#include <vector>

namespace doz {

struct AudioClip {
  std::string name;
  float length = 0;  // seconds
  int sampleRate = 0;
  std::vector<float> samples;  // mono, -1..1; empty for clips known only by name and length

  static std::shared_ptr<const AudioClip> Make(std::string name, float length) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->length = length;
    return c;
  }
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

}  // namespace doz
