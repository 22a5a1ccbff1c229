#pragma once
// The match's third-person camera rig: the root follows the target and turns
// about the vertical axis, the pivot below it tilts, and the camera below the
// pivot slides along its local z, pulled in when a wall comes between the
// pivot and its resting place. One per match scene.
#include <cstdint>

#include "common/Types.h"
#include "engine/Component.h"

namespace doz {

class Light;

class CameraController : public Component {
 public:
  static CameraController* Instance();

  // Configuration.
  Ref<Transform> targetTransform;
  Ref<Transform> cameraTransform;
  Ref<Transform> pivotTransform;
  uint32_t colliderLayer = 0;
  float followSpeed = 10;
  float lookSpeed = 200;
  float pivotSpeed = 150;
  float minimumPivot = -35;
  float maximumPivot = 35;
  float cameraSphereRadius = 0.2f;
  float cameraCollisionOffset = 0.2f;
  float minimumCollisionOffset = 0.2f;
  float horizontalOffset = 0;

  // State.
  float defaultPosition = 0;
  float targetPosition = 0;
  float currentHitDistance = 0;
  Vec3 cameraFollowVelocity{0};
  float lookAngle = 0;
  float pivotAngle = 0;
  float mouseXInput = 0;
  float mouseYInput = 0;
  Vec3 cameraTransformPosition{0};

  void SetTarget(Transform* target) { targetTransform = target; }

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
};

// The spot light that the camera carries (the lamp of a dark maze).
class SpotLightCamera : public Component {
 public:
  // Configuration.
  Ref<Light> _spotLight;

  void EnableLight(bool enable);
};

}  // namespace doz
