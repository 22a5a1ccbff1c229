#pragma once
// The match's third-person camera rig: the root follows the target and turns
// about the vertical axis, the pivot below it tilts, and the camera below the
// pivot slides along its local z, pulled in when a wall comes between the
// pivot and its resting place. One per match scene.
//
// Two guards keep the view out of the level: the pivot never lags into a wall
// (the follow stops where a probe from the target meets one), and a camera
// that a wall would cover jumps in front of it at once; only the way back
// out is eased. A camera inside the target's body hides the target's meshes.
#include <cstdint>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "player/PlayerTuning.h"

namespace doz {

class Light;
class MeshRenderer;

class CameraController : public Component {
 public:
  static CameraController* Instance();

  // The rig's tuning (config/player "camera"): follow, look and pivot speeds,
  // the pivot's limits, the Dozivaduv's view offset to the side.
  const CameraTuning& Tuning() const { return _tuning; }
  void SetTuning(CameraTuning tuning) { _tuning = tuning; }

  // Configuration.
  Ref<Transform> targetTransform;
  Ref<Transform> cameraTransform;
  Ref<Transform> pivotTransform;
  uint32_t colliderLayer = 0;
  float cameraSphereRadius = 0.2f;
  float cameraCollisionOffset = 0.2f;
  float minimumCollisionOffset = 0.2f;
  // Closer than this to the pivot the target's own meshes are hidden, so the
  // view never looks out of the character's head.
  float hideTargetDistance = 0.9f;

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
  bool targetHidden = false;

  void SetTarget(Transform* target) { targetTransform = target; }

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;

 private:
  CameraTuning _tuning;
  // The rig root's place: the smoothed follow, stopped short of a wall
  // between the target and it.
  Vec3 SafeFollow(const Transform& target, Vec3 smoothed) const;
  // The local z the camera may take (negative): its resting place, or in
  // front of a wall behind the pivot; sets currentHitDistance on a hit.
  float CollisionTarget();
  Vec3 ProbeDirection() const;
  void ShowTarget(bool show);

  std::vector<Ref<MeshRenderer>> _hidden;
  Ref<Transform> _hiddenOf;
};

// The spot light that the camera carries (the lamp of a dark maze).
class SpotLightCamera : public Component {
 public:
  // Configuration.
  Ref<Light> _spotLight;

  void EnableLight(bool enable);
};

}  // namespace doz
