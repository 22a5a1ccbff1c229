/*
 * Keeps a source's playback as a flag and a time, and reports each start and stop to the
 * AudioSystem, which passes them to its back-end. Update moves the time on with the frame and
 * wraps or ends it, while the system reads that state back on each draw to build voices. One-shots
 * live in the system's own list, so they leave the flag and the time here alone.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioSystem.h"

namespace doz {

// _playing and _time keep their defaults, so a copy made in mid-clip starts out silent.
AudioSource::AudioSource(const AudioSource& o)
    : Cloneable(o),
      _clip(o._clip),
      _loop(o._loop),
      _volume(o._volume),
      _pitch(o._pitch),
      _spatialBlend(o._spatialBlend),
      _minDistance(o._minDistance),
      _maxDistance(o._maxDistance),
      _rolloff(o._rolloff),
      _playOnAwake(o._playOnAwake),
      _mute(o._mute),
      _group(o._group) {}

void AudioSource::SetVolume(float v) { _volume = std::clamp(v, 0.0f, 1.0f); }
void AudioSource::SetSpatialBlend(float b) { _spatialBlend = std::clamp(b, 0.0f, 1.0f); }

void AudioSource::Play() {
  if (!_clip) return;
  _playing = true;
  _time = 0;
  AudioSystem::Of(app()).NotifyPlay(*this, *_clip, _volume, false);
}

void AudioSource::Stop() {
  // OnDisable calls this for silent sources too; the back-end should not hear of a stop without a
  // start.
  if (!_playing) return;
  _playing = false;
  _time = 0;
  AudioSystem::Of(app()).NotifyStop(*this);
}

void AudioSource::PlayOneShot(AudioClipRef clip, float volumeScale) {
  if (!clip) return;
  AudioSystem& sys = AudioSystem::Of(app());
  sys.NotifyPlay(*this, *clip, _volume * volumeScale, true);
  // Stores the bare scale, because EffectiveGain brings in _volume each frame; storing the product
  // would count the volume twice.
  sys._oneShots.push_back({Ref<AudioSource>(this), std::move(clip), 0.0f, volumeScale});
}

float AudioSource::EffectiveGain(glm::vec3 listener) const {
  if (_mute) return 0;
  float g = _volume * (_group ? _group->Gain() : 1.0f);
  if (_spatialBlend <= 0) return g;
  float d = glm::length(transform().position() - listener);
  float att;
  if (_rolloff == AudioRolloffMode::Linear) {
    if (d <= _minDistance)
      att = 1;
    else if (d >= _maxDistance)
      att = 0;
    else
      att = 1 - (d - _minDistance) / (_maxDistance - _minDistance);
  } else {
    // With distances 1 and 500, a listener 4 away gets 1/4, and beyond 500 the gain stays at 1/500
    // instead of reaching zero.
    att = d <= _minDistance ? 1.0f : _minDistance / std::min(d, std::max(_maxDistance, _minDistance));
  }
  return g * (1 - _spatialBlend + _spatialBlend * att);
}

void AudioSource::Start() {
  if (_playOnAwake && _clip && !_playing) Play();
}

void AudioSource::Update() {
  if (!_playing) return;
  _time += app().Time().deltaTime() * std::abs(_pitch);
  float len = _clip ? _clip->length : 0;
  if (_time < len) return;
  if (_loop && len > 0) {
    // Keeps the overshoot: 2.1 s into a 2 s clip goes on at 0.1 s.
    _time = std::fmod(_time, len);
  } else {
    // Ran to its end.
    _playing = false;
    _time = 0;
  }
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace doz
