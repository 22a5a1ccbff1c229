#pragma once
// A capsule standing along the object's y axis; height includes both caps.
#include "engine/physics/Collider.h"

namespace doz {

class CapsuleCollider : public Cloneable<CapsuleCollider, Collider> {
 public:
  CapsuleCollider() = default;
  float radius() const { return _radius; }
  void SetRadius(float r);
  float height() const { return _height; }
  void SetHeight(float h);

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(glm::vec3 scale) const override;

 private:
  float _radius = 0.5f;
  float _height = 2.0f;
};

// The Bullet capsule of a radius and total height at an object's scale
// (shared with the character).
std::unique_ptr<btCollisionShape> MakeCapsuleShape(float radius, float height, glm::vec3 scale);

}  // namespace doz
