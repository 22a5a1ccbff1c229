/*
 * Registers the joint with the current physics world while it is enabled. A new body or anchor
 * registers it again, which drops the built constraints so that the next step makes them afresh.
 */
#include "engine/physics/CharacterJoint.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace doz {

void CharacterJoint::OnEnable() { PhysicsWorld::Of(app()).AddJoint(*this); }
void CharacterJoint::OnDisable() { PhysicsWorld::Of(app()).RemoveJoint(*this); }

void CharacterJoint::SetConnectedBody(Rigidbody* body) {
  _connectedBody = body;
  if (isActiveAndEnabled()) PhysicsWorld::Of(app()).AddJoint(*this);
}

void CharacterJoint::SetAnchor(glm::vec3 a) {
  _anchor = a;
  if (isActiveAndEnabled()) PhysicsWorld::Of(app()).AddJoint(*this);
}

}  // namespace doz
