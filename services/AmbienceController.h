#pragma once
// Cross-fades the three background loops: day, night and chase.
#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/audio/AudioSource.h"

namespace doz {

enum class AmbienceType : int { DAY = 0, NIGHT = 1, CHASE = 2 };

class AmbienceController : public Component {
 public:
  AmbienceController() = default;
  static AmbienceController* Instance();

  // Configuration: the three looping sources (their volumes are the full volumes).
  void SetSources(AudioSource* day, AudioSource* night, AudioSource* chase);
  void SetTimeToFade(float t) { timeToFade = t; }

  void SwitchAmbience(AmbienceType type);
  void SwitchAmbience(int type) { SwitchAmbience(static_cast<AmbienceType>(type)); }
  bool IsFading() const { return _fade != 0; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  Ref<AudioSource> day, night, chase;
  float dayVolume = 0, nightVolume = 0, chaseVolume = 0;
  float maxDayVolume = 1, maxNightVolume = 1, maxChaseVolume = 1;
  float timeElapsed = 0;
  float timeToFade = 2.0f;

 private:
  Routine Fade(AmbienceType type);
  RoutineId _fade = 0;
};

}  // namespace doz
