#pragma once
// A sound emitter on an object. Time runs with the frame (times pitch); a
// clip that does not loop stops at its end. 3D sources fade with distance
// from the listener (linear roll-off: full up to minDistance, silent at
// maxDistance); 2D ones do not.
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"

namespace doz {

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1 };

class AudioSource : public Cloneable<AudioSource> {
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& o);

  const AudioClipRef& clip() const { return _clip; }
  void SetClip(AudioClipRef c) { _clip = std::move(c); }
  bool loop() const { return _loop; }
  void SetLoop(bool l) { _loop = l; }
  float volume() const { return _volume; }
  void SetVolume(float v);
  float pitch() const { return _pitch; }
  void SetPitch(float p) { _pitch = p; }
  // 0: 2D, 1: fully 3D.
  float spatialBlend() const { return _spatialBlend; }
  void SetSpatialBlend(float b);
  float minDistance() const { return _minDistance; }
  void SetMinDistance(float d) { _minDistance = d < 0 ? 0 : d; }
  float maxDistance() const { return _maxDistance; }
  void SetMaxDistance(float d) { _maxDistance = d < 0 ? 0 : d; }
  AudioRolloffMode rolloffMode() const { return _rolloff; }
  void SetRolloffMode(AudioRolloffMode m) { _rolloff = m; }
  bool playOnAwake() const { return _playOnAwake; }
  void SetPlayOnAwake(bool p) { _playOnAwake = p; }
  bool mute() const { return _mute; }
  void SetMute(bool m) { _mute = m; }
  const AudioMixerGroupRef& outputAudioMixerGroup() const { return _group; }
  void SetOutputAudioMixerGroup(AudioMixerGroupRef g) { _group = std::move(g); }

  // Starts the clip from the beginning (restarts it when playing).
  void Play();
  void Stop();
  // Plays a clip once over whatever this source plays, at volume * scale.
  void PlayOneShot(AudioClipRef clip, float volumeScale = 1.0f);
  bool isPlaying() const { return _playing; }
  float time() const { return _time; }

  // What reaches the listener at `listener`: volume, group and distance.
  float EffectiveGain(glm::vec3 listener) const;

  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  AudioClipRef _clip;
  bool _loop = false;
  float _volume = 1;
  float _pitch = 1;
  float _spatialBlend = 0;
  float _minDistance = 1;
  float _maxDistance = 500;
  AudioRolloffMode _rolloff = AudioRolloffMode::Logarithmic;
  bool _playOnAwake = true;
  bool _mute = false;
  AudioMixerGroupRef _group;
  bool _playing = false;
  float _time = 0;
};

// The ears: the audio system hears from the first enabled one.
class AudioListener : public Cloneable<AudioListener> {
 public:
  AudioListener() = default;
  void Awake() override;
};

}  // namespace doz
