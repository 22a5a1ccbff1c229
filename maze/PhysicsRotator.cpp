/*
 * Looks up the body once in Awake and turns it in FixedUpdate; without a body it logs an error and
 * stays idle.
 */
#include "maze/PhysicsRotator.h"

#include "engine/App.h"
#include "engine/physics/Rigidbody.h"

namespace doz {

void PhysicsRotator::Awake() {
  rb = GetComponent<Rigidbody>();
  if (!rb) app().Log().Error("{} turns nothing: it has no physics body", gameObject().name());
}

void PhysicsRotator::FixedUpdate() {
  Rigidbody* body = rb.Get();
  if (!body) return;
  Vec3 step = rotVector * app().Time().fixedDeltaTime();
  // Multiplied on the right, the step turns about the body's own axes.
  body->MoveRotation(body->transform().rotation() * Rotation::Euler(step.x, step.y, step.z));
}

}  // namespace doz
