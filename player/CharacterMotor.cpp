/*
 * Turns input axes into capsule movement; Fall leaves the vertical speed for the next Walk, and
 * Walk leaves the direction and input amount that TurnTowardWalk uses.
 */
#include "player/CharacterMotor.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "engine/physics/CharacterController.h"

namespace doz {

void CharacterMotor::Awake() { _mover = GetComponent<CharacterController>(); }

void CharacterMotor::Walk(float h, float v, float speed, Vec3 forward, Vec3 right, float dt) {
  _h = h;
  _v = v;
  _moveSpeed = speed;
  _combinedInput = h * right + v * forward;
  _inputAmount = Mathf::Clamp01(std::abs(h) + std::abs(v));
  float len = glm::length(_combinedInput);
  Vec3 n = len > 1e-6f ? _combinedInput / len : Vec3(0);
  // The vertical speed joins after normalising, so falling does not shorten the horizontal part.
  _moveDirection = Vec3(n.x, _moveGravity, n.z);
  if (CharacterController* cc = _mover.Get()) cc->Move(_moveDirection * _moveSpeed * dt);
}

// In the air, -9.8 with a dt of 0.02 adds -0.098 per call.
void CharacterMotor::Fall(float dt) {
  CharacterController* cc = _mover.Get();
  if (!_useGravity)
    _moveGravity = 0;
  else if (cc && cc->isGrounded())
    _moveGravity = _groundedGravity;
  else
    _moveGravity = (_moveGravity + (_moveGravity + _gravity * dt)) * 0.5f;
}

void CharacterMotor::TurnTowardWalk(float dt) {
  Vec3 flat(_moveDirection.x, 0, _moveDirection.z);
  // Without a horizontal direction the character keeps its facing.
  if (glm::length(flat) < 1e-6f) return;
  Quat look = Rotation::LookRotation(glm::normalize(flat), Mathf::Up);
  transform().SetRotation(Rotation::Slerp(transform().rotation(), look, _inputAmount * _rotSpeed * dt));
}

}  // namespace doz
