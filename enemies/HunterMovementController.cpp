/*
 * Turns the body about the vertical by dropping the height difference; with no flat direction
 * left, out stays untouched and the body keeps its facing.
 */
#include "enemies/HunterMovementController.h"

#include <glm/geometric.hpp>

#include "engine/GameObject.h"

namespace doz {

bool FlatLookRotation(Vec3 from, Vec3 target, Quat& out) {
  Vec3 d = target - from;
  d.y = 0;
  float len = glm::length(d);
  if (len < 1e-5f) return false;
  out = Rotation::LookRotation(d / len, Mathf::Up);
  return true;
}

void HunterMovementController::RotateTo(Vec3 target) {
  Quat q;
  if (FlatLookRotation(transform().position(), target, q)) transform().SetRotation(q);
}

}  // namespace doz
