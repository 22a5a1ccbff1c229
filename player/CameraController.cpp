/*
 * Turns mouse movement into the orbit of a camera rig and keeps the camera in front of walls.
 * Update stores the scaled mouse axes, LateUpdate spends them on the root's heading and the
 * pivot's tilt while the root follows the target, and FixedUpdate casts from the pivot towards the
 * camera to set its local z. Awake must run first, since it records the resting z that each cast
 * starts from.
 */
#include "player/CameraController.h"

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Light.h"
#include "player/PlayerPorts.h"
#include "progression/PlayerData.h"

namespace doz {

CameraController* CameraController::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<CameraController>() : nullptr;
}

void CameraController::Awake() {
  app().SetInstance<CameraController>(this);
  if (Transform* cam = cameraTransform.Get()) defaultPosition = targetPosition = cam->localPosition().z;
}

void CameraController::OnDestroy() { app().ClearInstance<CameraController>(this); }

void CameraController::Update() {
  App::CurrentScope scope(app());
  float sense = PlayerData::LookSense();
  Input& input = Input::Of(app());
  mouseXInput = input.GetAxis("Mouse X") * sense;
  mouseYInput = input.GetAxis("Mouse Y") * sense;
}

void CameraController::LateUpdate() {
  Transform* target = targetTransform.Get();
  if (!target) return;
  float dt = app().Time().deltaTime();
  Vec3 pos = Mathf::SmoothDamp(transform().position(), target->position(), cameraFollowVelocity, followSpeed * dt, dt);
  transform().SetPosition(pos);
  lookAngle += mouseXInput * lookSpeed * dt;
  pivotAngle -= mouseYInput * pivotSpeed * dt;
  // Only the tilt is limited; the heading may grow past a full turn.
  pivotAngle = Mathf::Clamp(pivotAngle, minimumPivot, maximumPivot);
  transform().SetRotation(Rotation::Euler(0, lookAngle, 0));
  if (Transform* pivot = pivotTransform.Get()) pivot->SetLocalRotation(Rotation::Euler(pivotAngle, 0, 0));
}

void CameraController::FixedUpdate() {
  if (!targetTransform) return;
  Transform* cam = cameraTransform.Get();
  Transform* pivot = pivotTransform.Get();
  if (!cam || !pivot) return;
  // Starting from the resting place at each step lets the camera move back out once the wall is
  // gone.
  targetPosition = defaultPosition;
  Vec3 from = pivot->position();
  Vec3 d = cam->position() - from;
  float len = glm::length(d);
  // A camera sitting on its pivot looks back along the rig's own -z.
  d = len > 1e-5f ? d / len : -pivot->forward();
  RaycastHit hit;
  if (Physics::SphereCast(from, cameraSphereRadius, d, &hit, std::abs(targetPosition), colliderLayer,
                          QueryTriggerInteraction::Ignore)) {
    currentHitDistance = glm::distance(from, hit.point);
    // The camera sits behind the pivot, at negative z: a hit 1.5 away with an offset of 0.2 gives
    // -1.3.
    targetPosition = -(currentHitDistance - cameraCollisionOffset);
  }
  // Keeps the camera off the pivot when a wall is near: a hit at 0.3 gives -0.1, which becomes
  // -0.2.
  if (std::abs(targetPosition) < minimumCollisionOffset) targetPosition = -minimumCollisionOffset;
  float step = app().Time().fixedDeltaTime();
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  // Eased, not set at once: with a step of 0.02 the camera covers a fifth of the remaining way
  // each time.
  cameraTransformPosition.z = Mathf::Lerp(cam->localPosition().z, targetPosition, step * 10);
  cameraTransformPosition.x = match && match->IsDovedozoz() ? horizontalOffset : 0.0f;
  cameraTransformPosition.y = 0;
  cam->SetLocalPosition(cameraTransformPosition);
}

void SpotLightCamera::EnableLight(bool enable) {
  if (Light* light = _spotLight.Get()) light->SetEnabled(enable);
}

}  // namespace doz
