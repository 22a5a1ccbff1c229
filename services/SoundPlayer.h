#pragma once
// Owns one audio source and knows how to set it up: 2D or 3D, routed to the
// sound group of the mixer, with the manager's default distances.
#include <string>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace doz {

class SoundPlayer : public Component {
 public:
  SoundPlayer() = default;
  // A player on a new child object of `owner` (the players that actions and
  // buttons make for themselves).
  static SoundPlayer& CreateChild(Component& owner, std::string name);

  // Configuration.
  void SetCustomSource(AudioSource* s) { _customSource = s; }
  void SetPlayOnAwake(bool p) { _playOnAwake = p; }
  void SetIsLoop(bool l) { _isLoop = l; }
  void SetVolume(float v) { _volume = v; }
  void SetPitch(float p) { _pitch = p; }
  void SetIs2D(bool v) { _is2D = v; }

  // The source in use; made on first use as a child "AudioSource" when none was given.
  AudioSource& Source();
  void Init(AudioClipRef clip, float volume, float pitch, bool is2D);
  void Play();
  void Stop();
  void SetClip(AudioClipRef clip);
  bool IsPlayOnAwake() const { return _playOnAwake; }
  bool IsCustomSource() const { return static_cast<bool>(_customSource); }
  bool IsLoop() const;
  float ClipLength() const;
  bool IsInit() const { return _isInit; }

  void Start() override;

 private:
  void SetupSource(const AudioClipRef& clip, float volume, float pitch, bool is2D, bool setLoop);

  Ref<AudioSource> _customSource;
  AudioClipRef _clip;
  bool _playOnAwake = false;
  bool _isLoop = false;
  float _volume = 1;
  float _pitch = 1;
  bool _is2D = false;
  bool _isInit = false;
  Ref<AudioSource> _genericSource;
};

}  // namespace doz
