#pragma once
// A mixer: a tree of groups with volumes in decibels, some of them exposed
// under a parameter name ("SoundVolume") for game code to set.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace doz {

class AudioMixer;

struct AudioMixerGroup {
  std::string name;
  AudioMixer* mixer = nullptr;
  AudioMixerGroup* parent = nullptr;
  float volumeDb = 0;
  // Linear gain of this group and all above it.
  float Gain() const;
};

// Sources hold groups through this: it keeps the mixer alive.
using AudioMixerGroupRef = std::shared_ptr<AudioMixerGroup>;

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
 public:
  static std::shared_ptr<AudioMixer> Create(std::string name = "Mixer");
  explicit AudioMixer(std::string name);

  const std::string& name() const { return _name; }
  // The root group, "Master".
  AudioMixerGroupRef Master();
  // Adds a group under parent (the master when null); an existing name is returned as is.
  AudioMixerGroupRef AddGroup(std::string name, AudioMixerGroup* parent = nullptr);
  AudioMixerGroupRef FindGroup(std::string_view name);

  // Exposes a group's volume under a parameter name.
  void ExposeVolume(std::string parameter, AudioMixerGroup& group);
  // False when no parameter has the name.
  bool SetFloat(std::string_view parameter, float db);
  bool GetFloat(std::string_view parameter, float& db) const;

 private:
  AudioMixerGroupRef Share(AudioMixerGroup* g);
  std::string _name;
  std::vector<std::unique_ptr<AudioMixerGroup>> _groups;
  std::map<std::string, AudioMixerGroup*, std::less<>> _exposed;
};

// Decibels to linear gain; -80 dB and below are silence.
float DbToGain(float db);

}  // namespace doz
