#pragma once
// The capsule mover of players and the monster. Move() sweeps the capsule
// through the world and slides along what it meets; it never tunnels, as the
// sweep is continuous. Gravity is the caller's: a Move with a downward part
// that meets ground sets isGrounded.
#include <cstdint>
#include <glm/vec3.hpp>

#include "engine/physics/Collider.h"

namespace doz {

enum CollisionFlags : uint32_t { CollidedNone = 0, CollidedSides = 1, CollidedAbove = 2, CollidedBelow = 4 };

class CharacterController : public Cloneable<CharacterController, Collider> {
 public:
  CharacterController() = default;

  float radius() const { return _radius; }
  void SetRadius(float r);
  float height() const { return _height; }
  void SetHeight(float h);
  // The steepest ground that counts as ground, in degrees.
  float slopeLimit() const { return _slopeLimit; }
  void SetSlopeLimit(float deg) { _slopeLimit = deg; }
  float skinWidth() const { return _skinWidth; }
  void SetSkinWidth(float s) { _skinWidth = s > 0.001f ? s : 0.001f; }
  // Off: the capsule passes through other bodies and movers (static geometry
  // still stops it), and they pass through it.
  bool detectCollisions() const { return _detectCollisions; }
  void SetDetectCollisions(bool d) { _detectCollisions = d; }

  // Moves by `motion` (world units). Nothing happens while disabled.
  uint32_t Move(glm::vec3 motion);
  bool isGrounded() const { return _isGrounded; }
  CollisionFlags collisionFlags() const { return static_cast<CollisionFlags>(_flags); }
  // The velocity of the last Move (motion done / frame time).
  glm::vec3 velocity() const { return _velocity; }

 protected:
  std::unique_ptr<btCollisionShape> MakeShape(glm::vec3 scale) const override;

 private:
  friend class PhysicsWorld;
  float _radius = 0.5f;
  float _height = 2.0f;
  float _slopeLimit = 45.0f;
  float _skinWidth = 0.02f;
  bool _detectCollisions = true;
  bool _isGrounded = false;
  uint32_t _flags = 0;
  glm::vec3 _velocity{0};
};

}  // namespace doz
