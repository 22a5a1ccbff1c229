/*
 * Passes size changes on as a new registration of the capsule, and hands each move to the physics
 * world, which does the sweep and writes the results back into the controller.
 */
#include "engine/physics/CharacterController.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"

namespace doz {

void CharacterController::SetRadius(float r) {
  _radius = std::abs(r);
  Rebuild();
}

void CharacterController::SetHeight(float h) {
  _height = std::abs(h);
  Rebuild();
}

std::unique_ptr<btCollisionShape> CharacterController::MakeShape(glm::vec3 scale) const {
  return MakeCapsuleShape(_radius, _height, scale);
}

uint32_t CharacterController::Move(glm::vec3 motion) {
  // Returning here leaves the flags and velocity of the last move as they were.
  if (!isActiveAndEnabled() || !_world) return 0;
  return _world->MoveCharacter(*this, motion);
}

}  // namespace doz
