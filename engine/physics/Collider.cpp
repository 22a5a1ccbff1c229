/*
 * Ties colliders to the physics world and builds their Bullet shapes. Enabling registers a
 * collider, disabling or destroying removes it, and a changed setting does both in turn through
 * Rebuild, since shape, scale and pose are read at registration. The shapes take the object's
 * scale and stay centred on the origin; the centre offset is applied to the pose instead.
 */
#include "engine/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <glm/common.hpp>

#include "engine/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace doz {

Collider::~Collider() {
  if (_world) _world->Remove(*this);
}

void Collider::OnEnable() { PhysicsWorld::Of(app()).Add(*this); }

void Collider::OnDisable() {
  if (_world) _world->Remove(*this);
}

void Collider::Rebuild() {
  if (!_world) return;
  // Remove clears _world, so the pointer is kept for the Add that follows.
  PhysicsWorld* w = _world;
  w->Remove(*this);
  w->Add(*this);
}

void Collider::SyncTransform() { Rebuild(); }

void SyncCollidersInChildren(GameObject& root) {
  for (Collider* c : root.GetComponentsInChildren<Collider>(true)) c->SyncTransform();
}

void Collider::SetCenter(glm::vec3 c) {
  _center = c;
  Rebuild();
}

void Collider::SetIsTrigger(bool t) {
  if (_isTrigger == t) return;
  _isTrigger = t;
  Rebuild();
}

Rigidbody* Collider::attachedRigidbody() const {
  Rigidbody* rb = GetComponent<Rigidbody>();
  return rb && rb->enabled() ? rb : nullptr;
}

glm::vec3 Collider::WorldCenter() const { return transform().TransformPoint(_center); }

// ------------------------------------------------------------ shapes

void BoxCollider::SetSize(glm::vec3 s) {
  _size = glm::abs(s);
  Rebuild();
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(glm::vec3 scale) const {
  glm::vec3 h = glm::abs(_size * scale) * 0.5f;
  return std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z));
}

bool BoxCollider::StaticBounds(glm::vec3& min, glm::vec3& max) const {
  // Only boxes turned by whole quarter turns are axis-aligned in the world.
  glm::mat3 r = glm::mat3_cast(transform().rotation());
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Entries near 0 or 1 pass; a turn of 45 degrees gives 0.707 and is refused.
      float v = std::abs(r[i][j]);
      if (v > 1e-4f && v < 1.0f - 1e-4f) return false;
    }
  glm::vec3 h = glm::abs(_size * transform().lossyScale()) * 0.5f;
  // The columns of r are the box's own axes in the world. Half sizes (2, 1, 0.5) turned 90 degrees
  // about y give extents (0.5, 1, 2).
  glm::vec3 ext = glm::abs(r[0]) * h.x + glm::abs(r[1]) * h.y + glm::abs(r[2]) * h.z;
  glm::vec3 c = WorldCenter();
  min = c - ext;
  max = c + ext;
  return true;
}

void SphereCollider::SetRadius(float r) {
  _radius = std::abs(r);
  Rebuild();
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(glm::vec3 scale) const {
  glm::vec3 s = glm::abs(scale);
  // A sphere cannot be stretched, so the largest scale counts: radius 0.5 at scale (1, 3, 2)
  // becomes 1.5.
  return std::make_unique<btSphereShape>(_radius * std::max({s.x, s.y, s.z}));
}

void CapsuleCollider::SetRadius(float r) {
  _radius = std::abs(r);
  Rebuild();
}

void CapsuleCollider::SetHeight(float h) {
  _height = std::abs(h);
  Rebuild();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(glm::vec3 scale) const {
  return MakeCapsuleShape(_radius, _height, scale);
}

// At scale 1, radius 0.5 and height 2 leave a straight part of 1. A height below twice the radius
// leaves 0, which is a sphere.
std::unique_ptr<btCollisionShape> MakeCapsuleShape(float radius, float height, glm::vec3 scale) {
  glm::vec3 s = glm::abs(scale);
  radius *= std::max(s.x, s.z);
  height *= s.y;
  // Bullet's height is the straight part between the caps.
  return std::make_unique<btCapsuleShape>(radius, std::max(0.0f, height - 2 * radius));
}

}  // namespace doz
