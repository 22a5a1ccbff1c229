/*
 * A box collider with full edge lengths, which can also report world bounds so that the physics
 * world may register it as static.
 */
#pragma once
#include "engine/physics/Collider.h"

namespace doz {

class BoxCollider : public Cloneable<BoxCollider, Collider> {
 public:
  BoxCollider() = default;
  glm::vec3 size() const { return _size; }
  void SetSize(glm::vec3 s);

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(glm::vec3 scale) const override;
  bool StaticBounds(glm::vec3& min, glm::vec3& max) const override;

 private:
  glm::vec3 _size{1};
};

}  // namespace doz
