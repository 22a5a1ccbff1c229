#pragma once
// Step sounds: every stepLength of ground covered, a ray below the feet
// finds the surface and one of its clips plays at a slightly random pitch.
#include <cstdint>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "player/FootstepSurface.h"
#include "player/PlayerTuning.h"

namespace doz {

class AudioSource;

class FootstepController : public Component {
 public:
  // The footsteps' tuning (config/player "footsteps"): step length, the ground
  // probe's length and each surface's clips.
  const FootstepTuning& Tuning() const { return _tuning; }
  void SetTuning(FootstepTuning tuning);
  // Configuration.
  Ref<Transform> _dummyRaycastPosition;
  uint32_t _surfaceLayerMask = 0;
  Ref<AudioSource> _footstepAudioSource;

  void Disable(bool disable);
  void FixedUpdate() override;
  bool IsActive() const { return _isActive; }
  // How many steps sounded (a step on nothing, or on a collider that is no surface, is silent).
  int StepsPlayed() const { return _stepsPlayed; }

 private:
  void PlayStep();

  FootstepTuning _tuning;
  std::vector<SurfaceSound> _footstepSounds;
  Vec3 _lastPosition{0};
  float _currentDistance = 0;
  bool _isInit = false;
  bool _isActive = true;
  int _stepsPlayed = 0;
};

}  // namespace doz
