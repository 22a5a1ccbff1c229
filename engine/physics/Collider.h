#pragma once
// The base of box, sphere and capsule colliders (and the character capsule).
// A collider takes part in its scene's physics world while it is enabled on an
// active object. Moving colliders follow their Transform on every fixed step;
// non-trigger boxes without a body (maze walls, floors) are static: they stay
// where they were when enabled and go into the fast static query path. Move a
// static one with SyncTransform().
#include <glm/vec3.hpp>
#include <memory>

#include "engine/Component.h"

class btCollisionShape;

namespace doz {

class PhysicsWorld;
class Rigidbody;

// Components that want trigger calls derive from this as well as Component.
// Both objects of a pair get the calls: the trigger's and the other collider's
// (and the object of a Rigidbody the collider belongs to).
class TriggerListener {
 public:
  virtual ~TriggerListener() = default;
  virtual void OnTriggerEnter(class Collider& /*other*/) {}
  virtual void OnTriggerExit(class Collider& /*other*/) {}
};

class Collider;

// Re-reads the Transform of every collider on `root` and its children: what a
// turned door leaf or a moved static piece needs to block where it is drawn.
void SyncCollidersInChildren(class GameObject& root);

class Collider : public Component {
 public:
  ~Collider() override;

  glm::vec3 center() const { return _center; }
  void SetCenter(glm::vec3 c);
  bool isTrigger() const { return _isTrigger; }
  void SetIsTrigger(bool t);
  // The body this collider moves with (on the same object), if any.
  Rigidbody* attachedRigidbody() const;
  // World position of the collider's centre.
  glm::vec3 WorldCenter() const;
  // Re-reads the Transform (for static colliders that were moved).
  void SyncTransform();

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider() = default;
  Collider(const Collider& o) : Component(o), _center(o._center), _isTrigger(o._isTrigger) {}
  // The shape at the object's current scale, centred on the origin.
  virtual std::unique_ptr<btCollisionShape> MakeShape(glm::vec3 scale) const = 0;
  // Static boxes give their world bounds; every other collider returns false.
  virtual bool StaticBounds(glm::vec3& /*min*/, glm::vec3& /*max*/) const { return false; }
  // Settings changed: register again with the new shape.
  void Rebuild();

 private:
  friend class PhysicsWorld;
  friend class Rigidbody;
  friend class CharacterController;
  glm::vec3 _center{0};
  bool _isTrigger = false;
  // Set while registered; the world clears it when it goes first.
  PhysicsWorld* _world = nullptr;
  int _slot = -1;
};

}  // namespace doz
