#pragma once
// Step sounds: every `_stepLength` of ground covered, a ray below the feet
// finds the surface and one of its clips plays at a slightly random pitch.
#include <cstdint>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "player/FootstepSurface.h"

namespace doz {

class AudioSource;

class FootstepController : public Component {
 public:
  // Configuration.
  float _stepLength = 1.6f;
  Ref<Transform> _dummyRaycastPosition;
  float _rayLength = 0.5f;
  uint32_t _surfaceLayerMask = 0;
  Ref<AudioSource> _footstepAudioSource;
  std::vector<SurfaceSound> _footstepSounds;

  void Disable(bool disable);
  void FixedUpdate() override;
  bool IsActive() const { return _isActive; }
  // How many steps sounded (a step on nothing, or on a collider that is no surface, is silent).
  int StepsPlayed() const { return _stepsPlayed; }

 private:
  void PlayStep();

  Vec3 _lastPosition{0};
  float _currentDistance = 0;
  bool _isInit = false;
  bool _isActive = true;
  int _stepsPlayed = 0;
};

}  // namespace doz
