/*
 * Adds a sphere collider whose radius, 0.5 by default, goes into the Bullet shape it makes for a
 * given scale.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace doz {

class SphereCollider : public Cloneable<SphereCollider, Collider> {
 public:
  SphereCollider() = default;
  float radius() const { return _radius; }
  void SetRadius(float r);

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(glm::vec3 scale) const override;

 private:
  float _radius = 0.5f;
};

}  // namespace doz
