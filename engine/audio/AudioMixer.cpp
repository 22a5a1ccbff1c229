/*
 * Holds a tree of volume groups under one master and turns their decibel levels into linear gain.
 * The mixer owns the groups and passes them out as shared pointers that keep the whole mixer
 * alive. Exposed parameter names let callers set or read a group's level without holding the
 * group.
 */
#include "engine/audio/AudioMixer.h"

#include <cmath>

namespace doz {

// Every 20 dB is a factor of 10, so 0 gives 1 and -20 gives 0.1; from -80 down the result is
// exactly 0.
float DbToGain(float db) { return db <= -80.0f ? 0.0f : std::pow(10.0f, db / 20.0f); }

float AudioMixerGroup::Gain() const {
  float g = DbToGain(volumeDb);
  return parent ? g * parent->Gain() : g;
}

std::shared_ptr<AudioMixer> AudioMixer::Create(std::string name) {
  return std::make_shared<AudioMixer>(std::move(name));
}

AudioMixer::AudioMixer(std::string name) : _name(std::move(name)) {
  auto master = std::make_unique<AudioMixerGroup>();
  master->name = "Master";
  master->mixer = this;
  _groups.push_back(std::move(master));
}

AudioMixerGroupRef AudioMixer::Share(AudioMixerGroup* g) {
  // The pointer aims at the group but shares ownership of the mixer, so the mixer must itself be
  // held by a shared_ptr, as Create arranges.
  return g ? AudioMixerGroupRef(shared_from_this(), g) : nullptr;
}

AudioMixerGroupRef AudioMixer::Master() { return Share(_groups.front().get()); }

AudioMixerGroupRef AudioMixer::AddGroup(std::string name, AudioMixerGroup* parent) {
  // A name already in use returns its group as it is, and the parent argument is ignored.
  if (auto g = FindGroup(name)) return g;
  auto g = std::make_unique<AudioMixerGroup>();
  g->name = std::move(name);
  g->mixer = this;
  g->parent = parent ? parent : _groups.front().get();
  _groups.push_back(std::move(g));
  return Share(_groups.back().get());
}

AudioMixerGroupRef AudioMixer::FindGroup(std::string_view name) {
  for (auto& g : _groups)
    if (g->name == name) return Share(g.get());
  return nullptr;
}

void AudioMixer::ExposeVolume(std::string parameter, AudioMixerGroup& group) {
  _exposed[std::move(parameter)] = &group;
}

bool AudioMixer::SetFloat(std::string_view parameter, float db) {
  auto it = _exposed.find(parameter);
  if (it == _exposed.end()) return false;
  it->second->volumeDb = db;
  return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& db) const {
  auto it = _exposed.find(parameter);
  if (it == _exposed.end()) return false;
  db = it->second->volumeDb;
  return true;
}

}  // namespace doz
