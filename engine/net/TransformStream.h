#pragma once
// The ready-made transform stream: the controller writes its position and
// rotation; everybody else moves toward the last state read. A state is held
// to the world (CallBounds' world box) and, with a maxSpeed, to how fast the
// object can go: a pose that moved further since the last good one than
// maxSpeed times "poseSpeedTolerance", plus "poseSlack", is logged and the
// copy stays at its last good pose. Only the horizontal move counts (falls
// and the lift's ride are vertical); a jump the game itself made here (a
// respawn) moves the copy, so the next pose is measured from there.
#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Mathf.h"

namespace doz::net {

class TransformStream : public Component {
 public:
  // How fast a copy closes the gap to the last state (per second), and the
  // distance beyond which it jumps instead.
  float lerpRate = 12.0f;
  float teleportDistance = 5.0f;
  // The fastest the object moves by itself (m/s); 0: unbounded.
  float maxSpeed = 0;

  void Awake() override;
  void Update() override;
  bool HasTarget() const { return _hasTarget; }
  Vec3 TargetPosition() const { return _targetPosition; }

 private:
  bool Acceptable(Vec3 position);

  bool _hasTarget = false;
  double _goodAt = 0;  // when the last good pose arrived (unscaled time)
  Vec3 _targetPosition{0};
  Quat _targetRotation{1, 0, 0, 0};
};

}  // namespace doz::net
