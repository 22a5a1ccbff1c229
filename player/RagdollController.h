#pragma once
// A ragdoll switch: the bones below a root bone (bodies with colliders, held
// together by joints) lie still and follow the animated body while off, and
// fall freely while on. Switching off puts every bone back in its rest pose.
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Mathf.h"

namespace doz {

class Collider;
class Rigidbody;
class Transform;

class RagdollController : public Component {
 public:
  // Configuration.
  Ref<Transform> _rootBone;

  void Awake() override;
  void EnableRagdoll(bool enable);
  // An explosion of the given strength at sourcePoint, radius 10, on every bone.
  void AddForce(Vec3 sourcePoint, float force);
  bool IsEnabled() const { return _enabled; }
  const std::vector<Ref<Rigidbody>>& Rigs() const { return _rigs; }
  Transform* RootBone() const { return _rootBone.Get(); }

 private:
  void Collect();

  struct RestPose {
    Ref<Transform> bone;
    Vec3 position;
    Quat rotation;
  };
  std::vector<Ref<Rigidbody>> _rigs;
  std::vector<Ref<Collider>> _colliders;
  std::vector<RestPose> _rest;
  bool _collected = false;
  bool _enabled = false;
};

}  // namespace doz
