#pragma once
// A box the nav-mesh keeps walkers away from, though nothing solid stands
// there when the mesh is built: the room a moving part of the level may
// take (a door leaf swung open). The surface builds it in as if it were a
// wall, so paths keep an agent's radius clear of it.
#include <glm/vec3.hpp>

#include "engine/Component.h"

namespace doz {

class NavMeshObstacle : public Cloneable<NavMeshObstacle> {
 public:
  NavMeshObstacle() = default;
  // In the object's own frame.
  glm::vec3 center() const { return _center; }
  void SetCenter(glm::vec3 c) { _center = c; }
  glm::vec3 size() const { return _size; }
  void SetSize(glm::vec3 s) { _size = s; }

 private:
  glm::vec3 _center{0};
  glm::vec3 _size{1};
};

}  // namespace doz
