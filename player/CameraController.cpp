/*
 * Runs the camera rig in three passes: Update samples the mouse axes, LateUpdate moves and turns
 * the rig by them, and FixedUpdate eases the camera along its local z. The last two share
 * CollisionTarget, so they agree on how far back the camera may sit. LateUpdate just pulls the
 * camera in; moving back out is left to FixedUpdate. Local z is negative behind the pivot, so a
 * larger z is nearer to it.
 */
#include "player/CameraController.h"

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/KeyValueStore.h"
#include "engine/Mathf.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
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
  if (PlayerData::InvertLook()) mouseYInput = -mouseYInput;
}

void CameraController::LateUpdate() {
  Transform* target = targetTransform.Get();
  if (!target) {
    ShowTarget(true);
    return;
  }
  float dt = app().Time().deltaTime();
  Vec3 pos =
      Mathf::SmoothDamp(transform().position(), target->position(), cameraFollowVelocity, _tuning.followSpeed * dt, dt);
  transform().SetPosition(SafeFollow(*target, pos));
  lookAngle += mouseXInput * _tuning.lookSpeed * dt;
  pivotAngle -= mouseYInput * _tuning.pivotSpeed * dt;
  // The stored angle itself is clamped, so mouse travel past a limit is not saved up and turning
  // back takes effect at once.
  pivotAngle = Mathf::Clamp(pivotAngle, _tuning.minimumPivot, _tuning.maximumPivot);
  // The root's position and both rotations must be set before CollisionTarget below, which probes
  // from the pivot's world position and rotation.
  transform().SetRotation(Rotation::Euler(0, lookAngle, 0));
  if (Transform* pivot = pivotTransform.Get()) pivot->SetLocalRotation(Rotation::Euler(pivotAngle, 0, 0));

  // The view of this frame never looks through a wall: a camera that the
  // turn or the follow put behind one comes in front of it now.
  Transform* cam = cameraTransform.Get();
  if (!cam) return;
  Vec3 local = cam->localPosition();
  float clear = CollisionTarget();
  // With the camera at -3 and a wall allowing -1.2, it jumps to -1.2; at -1 with -3 allowed it
  // stays.
  if (local.z < clear) {
    local.z = clear;
    cam->SetLocalPosition(local);
  }
  ShowTarget(std::abs(local.z) >= hideTargetDistance);
}

Vec3 CameraController::ProbeDirection() const {
  Transform* cam = cameraTransform.Get();
  Transform* pivot = pivotTransform.Get();
  if (!cam || !pivot) return -Mathf::Forward;
  // Toward the camera's resting place (with its side offset), whatever the
  // camera's distance now: a camera pulled onto its pivot still probes backwards.
  Vec3 rest(cam->localPosition().x, 0, -std::abs(defaultPosition));
  float len = glm::length(rest);
  // With no side offset and a zero resting distance there is no direction to normalise, so the
  // probe goes straight back from the pivot.
  return len > 1e-5f ? pivot->rotation() * (rest / len) : -pivot->forward();
}

float CameraController::CollisionTarget() {
  float wanted = defaultPosition;
  Transform* pivot = pivotTransform.Get();
  if (!pivot) return wanted;
  Vec3 from = pivot->position();
  RaycastHit hit;
  if (Physics::SphereCast(from, cameraSphereRadius, ProbeDirection(), &hit, std::abs(wanted), colliderLayer,
                          QueryTriggerInteraction::Ignore)) {
    // For a square wall 2 away and a radius of 0.2 the sphere travels 1.8. An offset of 0.1 alone
    // would give 1.9, so the minimum picks 1.8.
    currentHitDistance = glm::distance(from, hit.point);
    // Where the probe stopped is clear of the wall on every slant; the hit
    // point less the offset is, only on a wall square to the probe.
    wanted = -std::min(currentHitDistance - cameraCollisionOffset, hit.distance);
  }
  // A wall very close to the pivot can turn the value positive: a hit point 0.1 away less 0.2
  // gives +0.1, which becomes -0.2 and keeps the camera behind the pivot.
  if (std::abs(wanted) < minimumCollisionOffset || wanted > 0) wanted = -minimumCollisionOffset;
  return wanted;
}

Vec3 CameraController::SafeFollow(const Transform& target, Vec3 smoothed) const {
  Transform* pivot = pivotTransform.Get();
  // The probe runs at the pivot's height, not at the target's origin; the lift is taken off again
  // from the result.
  Vec3 lift(0, pivot ? pivot->localPosition().y : 0.0f, 0);
  Vec3 anchor = target.position() + lift;
  Vec3 d = smoothed + lift - anchor;
  float len = glm::length(d);
  if (len < 1e-4f) return smoothed;
  d /= len;
  RaycastHit hit;
  if (!Physics::SphereCast(anchor, cameraSphereRadius, d, &hit, len, colliderLayer, QueryTriggerInteraction::Ignore))
    return smoothed;
  // Stops 0.02 short of contact, and the floor of 0 keeps the root from passing the target: a free
  // distance of 0.5 gives 0.48.
  return anchor + d * std::max(0.0f, hit.distance - 0.02f) - lift;
}

void CameraController::ShowTarget(bool show) {
  Transform* target = targetTransform.Get();
  // A change of target also restores the meshes, or the former target would stay invisible.
  if (_hiddenOf.Get() != target || show) {
    for (auto& r : _hidden)
      if (MeshRenderer* m = r.Get()) m->SetEnabled(true);
    _hidden.clear();
    _hiddenOf = {};
    targetHidden = false;
  }
  if (show || !target || targetHidden) return;
  for (MeshRenderer* m : target->gameObject().GetComponentsInChildren<MeshRenderer>()) {
    // Meshes that were already off are not recorded, so showing the target again does not switch
    // them on.
    if (!m->enabled()) continue;
    m->SetEnabled(false);
    _hidden.emplace_back(m);
  }
  _hiddenOf = target;
  targetHidden = true;
}

void CameraController::FixedUpdate() {
  if (!targetTransform) return;
  Transform* cam = cameraTransform.Get();
  Transform* pivot = pivotTransform.Get();
  if (!cam || !pivot) return;
  targetPosition = CollisionTarget();
  float step = app().Time().fixedDeltaTime();
  IPlayerMatchRules* match = PlayerPorts::Match(app());
  float z = cam->localPosition().z;
  // In at once (the wall is there now), back out eased.
  cameraTransformPosition.z = z < targetPosition ? targetPosition : Mathf::Lerp(z, targetPosition, step * 10);
  // ProbeDirection reads this x, so a changed side offset bends the probe from the next
  // CollisionTarget on.
  cameraTransformPosition.x = match && match->IsDovedozoz() ? _tuning.horizontalOffset : 0.0f;
  cameraTransformPosition.y = 0;
  cam->SetLocalPosition(cameraTransformPosition);
}

void SpotLightCamera::EnableLight(bool enable) {
  if (Light* light = _spotLight.Get()) light->SetEnabled(enable);
}

}  // namespace doz
