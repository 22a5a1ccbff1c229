/*
 * Front end for the Bullet body behind a collider on the same object. The body is looked up
 * through the first Collider and its world on every call, since a rebuild can replace it. Changes
 * of mass, gravity use or kinematic state are stored first and then rebuild the object's
 * colliders, while velocities and forces go straight to the live body.
 */
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace doz {
namespace {
btVector3 Bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
}  // namespace

btRigidBody* Rigidbody::Body() const {
  Collider* c = GetComponent<Collider>();
  return c && c->_world ? c->_world->BodyOf(*c, *this) : nullptr;
}

void Rigidbody::RebuildCollider() {
  for (Collider* c : gameObject().GetComponents<Collider>()) c->Rebuild();
}

void Rigidbody::OnEnable() { RebuildCollider(); }
void Rigidbody::OnDisable() { RebuildCollider(); }

void Rigidbody::SetIsKinematic(bool k) {
  if (_isKinematic == k) return;
  _isKinematic = k;
  // Cleared before the rebuild, so no earlier stored velocity outlasts the switch to kinematic.
  if (k) _pendingVelocity = _pendingAngular = glm::vec3(0);
  RebuildCollider();
}

void Rigidbody::SetMass(float m) {
  // Bullet treats zero mass as static, so zero and negative values become 0.0001.
  _mass = m > 0.0001f ? m : 0.0001f;
  RebuildCollider();
}

void Rigidbody::SetUseGravity(bool g) {
  if (_useGravity == g) return;
  _useGravity = g;
  RebuildCollider();
}

glm::vec3 Rigidbody::velocity() const {
  if (auto* b = Body()) return Glm(b->getLinearVelocity());
  return _pendingVelocity;
}

void Rigidbody::SetVelocity(glm::vec3 v) {
  _pendingVelocity = v;
  if (auto* b = Body(); b && !_isKinematic) {
    // Bullet does not wake a sleeping body when its velocity is set.
    b->activate(true);
    b->setLinearVelocity(Bt(v));
  }
}

glm::vec3 Rigidbody::angularVelocity() const {
  if (auto* b = Body()) return Glm(b->getAngularVelocity());
  return _pendingAngular;
}

void Rigidbody::SetAngularVelocity(glm::vec3 v) {
  _pendingAngular = v;
  if (auto* b = Body(); b && !_isKinematic) {
    b->activate(true);
    b->setAngularVelocity(Bt(v));
  }
}

void Rigidbody::AddForce(glm::vec3 force, ForceMode mode) {
  btRigidBody* b = Body();
  if (!b || _isKinematic) return;
  b->activate(true);
  switch (mode) {
    case ForceMode::Force: b->applyCentralForce(Bt(force)); break;
    // Bullet divides by mass, so this cancels it: acceleration 3 on mass 2 applies force 6.
    case ForceMode::Acceleration: b->applyCentralForce(Bt(force * _mass)); break;
    case ForceMode::Impulse: b->applyCentralImpulse(Bt(force)); break;
    case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + Bt(force)); break;
  }
}

void Rigidbody::AddExplosionForce(float force, glm::vec3 position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  btRigidBody* b = Body();
  if (!b || _isKinematic) return;
  glm::vec3 at = Glm(b->getCenterOfMassPosition());
  // The lowered centre tilts the direction only; range and falloff use the real position. With
  // radius 10, a body 4 away sideways and modifier 3, the direction is (0.8, 0.6) and the falloff
  // 0.6.
  glm::vec3 centre = position - glm::vec3(0, upwardsModifier, 0);
  glm::vec3 d = at - centre;
  float dist = glm::length(d);
  if (radius > 0 && glm::length(at - position) > radius) return;
  float falloff = radius > 0 ? 1.0f - glm::length(at - position) / radius : 1.0f;
  // A body at the centre is pushed straight up.
  glm::vec3 dir = dist > 1e-5f ? d / dist : glm::vec3(0, 1, 0);
  AddForce(dir * force * falloff, mode);
}

void Rigidbody::MovePosition(glm::vec3 position) { transform().SetPosition(position); }

void Rigidbody::MoveRotation(Quat rotation) { transform().SetRotation(rotation); }

}  // namespace doz
