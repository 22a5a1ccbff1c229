/*
 * Switches a character's bones between animation and physics. The bodies, colliders and rest pose
 * under the root bone are gathered once, and each later switch or push works on those lists.
 */
#include "player/RagdollController.h"

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace doz {

void RagdollController::Awake() { Collect(); }

void RagdollController::Collect() {
  // Without a root bone _collected stays false, so EnableRagdoll can try again later.
  if (_collected || !_rootBone) return;
  _collected = true;
  GameObject& root = _rootBone->gameObject();
  for (Rigidbody* rb : root.GetComponentsInChildren<Rigidbody>(true)) {
    _rigs.emplace_back(rb);
    Transform& t = rb->transform();
    _rest.push_back({Ref<Transform>(&t), t.localPosition(), t.localRotation()});
  }
  for (Collider* c : root.GetComponentsInChildren<Collider>(true)) _colliders.emplace_back(c);
}

void RagdollController::EnableRagdoll(bool enable) {
  Collect();
  // Only a real switch from on to off restores the pose; disabling an already disabled ragdoll
  // leaves the bones where they are.
  if (!enable && _enabled) {
    // Back into the animated pose before the bodies follow their Transforms again.
    for (const RestPose& r : _rest)
      if (Transform* t = r.bone.Get()) {
        t->SetLocalPosition(r.position);
        t->SetLocalRotation(r.rotation);
      }
  }
  _enabled = enable;
  for (auto& r : _rigs)
    if (Rigidbody* rb = r.Get()) rb->SetIsKinematic(!enable);
  for (auto& c : _colliders)
    if (Collider* col = c.Get()) col->SetEnabled(enable);
}

void RagdollController::AddForce(Vec3 sourcePoint, float force) {
  for (auto& r : _rigs)
    if (Rigidbody* rb = r.Get()) rb->AddExplosionForce(force, sourcePoint, 10.0f);
}

}  // namespace doz
