#pragma once
// A simulated body for the collider on the same object (the ragdoll bones).
// Kinematic bodies follow their Transform (MovePosition/MoveRotation take
// effect on the next fixed step); physical ones are moved by the world and
// write their pose back to the Transform after each step.
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Mathf.h"

class btRigidBody;

namespace doz {

enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 3 };

class Rigidbody : public Cloneable<Rigidbody> {
 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& o)
      : Cloneable(o), _mass(o._mass), _isKinematic(o._isKinematic), _useGravity(o._useGravity) {}

  bool isKinematic() const { return _isKinematic; }
  void SetIsKinematic(bool k);
  float mass() const { return _mass; }
  void SetMass(float m);
  bool useGravity() const { return _useGravity; }
  void SetUseGravity(bool g);

  glm::vec3 velocity() const;
  void SetVelocity(glm::vec3 v);
  glm::vec3 angularVelocity() const;
  void SetAngularVelocity(glm::vec3 v);

  void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
  // A push away from `position`, falling off linearly to nothing at `radius`;
  // upwardsModifier lowers the centre of the push to lift the body.
  void AddExplosionForce(float force, glm::vec3 position, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);
  void MovePosition(glm::vec3 position);
  void MoveRotation(Quat rotation);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  void RebuildCollider();
  btRigidBody* Body() const;

  float _mass = 1.0f;
  bool _isKinematic = false;
  bool _useGravity = true;
  glm::vec3 _pendingVelocity{0};
  glm::vec3 _pendingAngular{0};
};

}  // namespace doz
