#pragma once
// The program-wide owner of the mixer: the player's voice and sound volumes
// (stored settings "VoiceVolume" and "SoundVolume", 0..1) and the defaults
// every game sound is set up with. The first one created lives across scene
// loads; any later one removes itself.
#include "engine/Component.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"

namespace doz {

enum class AudioGroupName : int { Master = 0, Voice = 1, Sound = 2 };

class AudioManager : public Component {
 public:
  AudioManager() = default;
  static AudioManager* Instance();

  // Configuration: the mixer with its groups (the template sets it up).
  // Applies the stored volumes again, as the mixer may come after Awake.
  void Configure(std::shared_ptr<AudioMixer> mixer, AudioMixerGroupRef voiceGroup, AudioMixerGroupRef soundGroup);
  void SetVoiceDistances(float min, float max);
  void SetSoundDistances(float min, float max);
  void SetEditorAudioSource(AudioSource* s) { _editorAudioSource = s; }

  const std::shared_ptr<AudioMixer>& Mixer() const { return _audioMixer; }
  const AudioMixerGroupRef& VoiceGroup() const { return _voiceGroup; }
  const AudioMixerGroupRef& SoundGroup() const { return _soundGroup; }
  float MinVoiceDistance() const { return _minDefaultVoiceDistance; }
  float MaxVoiceDistance() const { return _maxDefaultVoiceDistance; }
  float MinSoundDistance() const { return _minDefaultSoundDistance; }
  float MaxSoundDistance() const { return _maxDefaultSoundDistance; }
  AudioSource* EditorAudioSource() const { return _editorAudioSource.Get(); }

  float VoiceVolume() const;
  float SoundVolume() const;
  // Store the value (flushed at once) and apply it; for the settings' volume controls.
  void SetVoiceVolume(float v);
  void SetSoundVolume(float v);
  // The group's exposed volume = lerp(-80, 0, v) dB, v clamped to 0..1.
  void SetGroupVolume(AudioGroupName group, float v);
  void SetGroupVolume(int group, float v) { SetGroupVolume(static_cast<AudioGroupName>(group), v); }

  void Awake() override;
  void OnDestroy() override;

 private:
  void ApplyStoredVolumes();

  std::shared_ptr<AudioMixer> _audioMixer;
  AudioMixerGroupRef _voiceGroup, _soundGroup;
  float _minDefaultVoiceDistance = 1, _maxDefaultVoiceDistance = 20;
  float _minDefaultSoundDistance = 1, _maxDefaultSoundDistance = 30;
  Ref<AudioSource> _editorAudioSource;
  bool _duplicate = false;
};

}  // namespace doz
