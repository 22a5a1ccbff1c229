#pragma once
#include <glm/vec3.hpp>

namespace doz {

class Collider;

// Whether a query sees trigger volumes; UseGlobal follows the world's setting
// (queriesHitTriggers, true by default).
enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

// What a query hit. Valid for the frame it was made in.
struct RaycastHit {
  Collider* collider = nullptr;
  glm::vec3 point{0};
  glm::vec3 normal{0};
  float distance = 0;
};

}  // namespace doz
