/*
 * Keeps the voice and sound volumes in the key-value store and mirrors them to the audio mixer.
 * Awake and Configure both apply the stored values, so the mixer may arrive before or after the
 * component wakes. The setters store and save a value first, then pass it to SetGroupVolume, the
 * one place that writes to the mixer.
 */
#include "services/AudioManager.h"

#include "engine/App.h"
#include "engine/KeyValueStore.h"

namespace doz {

AudioManager* AudioManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<AudioManager>() : nullptr;
}

void AudioManager::Awake() {
  AudioManager* existing = app().GetInstance<AudioManager>();
  if (existing && existing != this) {
    // Destroying the object leads to OnDestroy, where this flag keeps the duplicate from clearing
    // the surviving instance.
    _duplicate = true;
    app().Destroy(gameObject());
    return;
  }
  app().SetInstance<AudioManager>(this);
  app().DontDestroyOnLoad(gameObject());
  ApplyStoredVolumes();
}

void AudioManager::OnDestroy() {
  if (!_duplicate) app().ClearInstance<AudioManager>(this);
}

void AudioManager::Configure(std::shared_ptr<AudioMixer> mixer, AudioMixerGroupRef voiceGroup,
                             AudioMixerGroupRef soundGroup) {
  _audioMixer = std::move(mixer);
  _voiceGroup = std::move(voiceGroup);
  _soundGroup = std::move(soundGroup);
  ApplyStoredVolumes();
}

void AudioManager::SetVoiceDistances(float min, float max) {
  _minDefaultVoiceDistance = min;
  _maxDefaultVoiceDistance = max;
}

void AudioManager::SetSoundDistances(float min, float max) {
  _minDefaultSoundDistance = min;
  _maxDefaultSoundDistance = max;
}

void AudioManager::ApplyStoredVolumes() {
  // Master is not touched here: it has a mixer parameter but no stored volume.
  SetGroupVolume(AudioGroupName::Voice, VoiceVolume());
  SetGroupVolume(AudioGroupName::Sound, SoundVolume());
}

// A volume that was never stored reads as 1, which the mixer receives as 0, the top of its range
// here.
float AudioManager::VoiceVolume() const { return app().Store().GetFloat("VoiceVolume", 1.0f); }
float AudioManager::SoundVolume() const { return app().Store().GetFloat("SoundVolume", 1.0f); }

void AudioManager::SetVoiceVolume(float v) {
  // The value is stored as given; clamping happens only on the way to the mixer.
  app().Store().SetFloat("VoiceVolume", v);
  (void)app().Store().Save();  // a refusal is logged by the store
  SetGroupVolume(AudioGroupName::Voice, v);
}

void AudioManager::SetSoundVolume(float v) {
  app().Store().SetFloat("SoundVolume", v);
  (void)app().Store().Save();  // a refusal is logged by the store
  SetGroupVolume(AudioGroupName::Sound, v);
}

void AudioManager::SetGroupVolume(AudioGroupName group, float v) {
  const char* parameter = nullptr;
  switch (group) {
    case AudioGroupName::Master: parameter = "MasterVolume"; break;
    case AudioGroupName::Voice: parameter = "VoiceVolume"; break;
    case AudioGroupName::Sound: parameter = "SoundVolume"; break;
  }
  // Without a mixer this does nothing, and the stored value takes effect once Configure supplies
  // one.
  if (!parameter || !_audioMixer) return;
  // Maps 0..1 linearly onto -80..0: 0.5 gives -40, and 1.5 is clamped to 1 and gives 0.
  _audioMixer->SetFloat(parameter, Mathf::Lerp(-80.0f, 0.0f, Mathf::Clamp01(v)));
}

}  // namespace doz
