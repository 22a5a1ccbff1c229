#pragma once
// A configurable sound cue: picks a clip and drives a player. One action plays
// one sound at a time; a new Play cuts the previous one.
#include <vector>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"

namespace doz {

class SoundPlayer;

enum class SoundPlayType : int { PlayFirst = 0, PlayRandom = 1, Stop = 2 };

class SoundAction : public Component {
 public:
  SoundAction() = default;

  // Configuration.
  void SetPlayType(SoundPlayType t) { _playType = t; }
  void SetCustomPlayer(SoundPlayer* p);
  void SetClips(std::vector<AudioClipRef> clips) { _clips = std::move(clips); }
  void SetVolume(float v) { _volume = v; }
  void SetPitch(float p) { _pitch = p; }
  void SetIs2D(bool v) { _is2D = v; }

  void Play();
  bool IsCustomPlayer() const;
  const AudioClipRef& ActiveClip() const { return _activeClip; }
  SoundPlayer* GenericPlayer() const;

 private:
  SoundPlayType _playType = SoundPlayType::PlayFirst;
  Ref<SoundPlayer> _customPlayer;
  std::vector<AudioClipRef> _clips;
  float _volume = 1;
  float _pitch = 1;
  bool _is2D = false;
  AudioClipRef _activeClip;
  Ref<SoundPlayer> _genericPlayer;
};

}  // namespace doz
