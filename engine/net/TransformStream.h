#pragma once
// The ready-made transform stream: the controller writes its position and
// rotation; everybody else moves toward the last state read.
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

  void Awake() override;
  void Update() override;
  bool HasTarget() const { return _hasTarget; }
  Vec3 TargetPosition() const { return _targetPosition; }

 private:
  bool _hasTarget = false;
  Vec3 _targetPosition{0};
  Quat _targetRotation{1, 0, 0, 0};
};

}  // namespace doz::net
