#pragma once
// Turns its kinematic body every physics step by rotVector degrees per
// second about x, y and z (a spinner trap).
#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Mathf.h"
#include "engine/Ref.h"

namespace doz {

class Rigidbody;

class PhysicsRotator : public Component {
 public:
  Vec3 rotVector{0, 120, 0};

  void Awake() override;
  void FixedUpdate() override;

 private:
  Ref<Rigidbody> rb;
};

}  // namespace doz
