#pragma once
// The walk both player characters share (the human's and the Dozivaduv's):
// camera-relative movement at one speed per frame, the falling speed, and the
// turn toward where the walk goes. It moves the character's capsule mover and
// keeps the loop's movement state for the animations, the bots and the tests.
//
// The stick's deflection does not scale the speed: any input moves at full
// speed. The falling speed a walk uses is the one of the previous Fall, and it
// is scaled by the speed as well.
#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Mathf.h"
#include "engine/physics/CharacterController.h"

namespace doz {

class CharacterController;

class CharacterMotor : public Component {
 public:
  // --- configuration ---
  // The falling acceleration (negative).
  float Gravity() const { return _gravity; }
  void SetGravity(float gravity) { _gravity = gravity; }
  // The vertical speed held while standing on ground.
  float GroundedGravity() const { return _groundedGravity; }
  void SetGroundedGravity(float speed) { _groundedGravity = speed; }
  // Off: the vertical speed stays 0 (the lift carries the character).
  bool UseGravity() const { return _useGravity; }
  void SetUseGravity(bool use) { _useGravity = use; }
  // The turning rate factor.
  float RotSpeed() const { return _rotSpeed; }
  void SetRotSpeed(float speed) { _rotSpeed = speed; }
  // The gameplay camera's transform, which the walk is relative to.
  Transform* Camera() const { return _camTform.Get(); }
  void SetCamera(Transform* camera) { _camTform = camera; }

  // --- the loop's state ---
  // The last walk: unit horizontal direction with the vertical speed in y.
  Vec3 MoveDirection() const { return _moveDirection; }
  float MoveSpeed() const { return _moveSpeed; }
  // The raw axes of the last walk.
  float H() const { return _h; }
  float V() const { return _v; }
  // clamp(|h| + |v|, 0, 1).
  float InputAmount() const { return _inputAmount; }
  // The camera-relative input (not normalised).
  Vec3 CombinedInput() const { return _combinedInput; }
  float MoveGravity() const { return _moveGravity; }
  // What the animator's "Vertical" and "Horizontal" are told.
  float DirectionVertical() const { return _directionVertical; }
  float DirectionHorizontal() const { return _directionHorizontal; }
  void SetDirections(float vertical, float horizontal) {
    _directionVertical = vertical;
    _directionHorizontal = horizontal;
  }

  // One walk: combinedInput = h × right + v × forward (forward flat, as the
  // caller turned it), then the mover moves by (n.x, moveGravity, n.z) × speed × dt.
  void Walk(float h, float v, float speed, Vec3 forward, Vec3 right, float dt);
  // The falling speed: 0 without gravity, the grounded speed on ground, else
  // half of the acceleration is added per frame.
  void Fall(float dt);
  // Toward the walk's horizontal direction by inputAmount × rotSpeed × dt.
  void TurnTowardWalk(float dt);

  CharacterController* Mover() const { return _mover.Get(); }
  void Awake() override;

 private:
  Ref<CharacterController> _mover;
  Ref<Transform> _camTform;
  float _gravity = -9.8f;
  float _groundedGravity = -0.05f;
  bool _useGravity = true;
  float _rotSpeed = 10;
  Vec3 _moveDirection{0};
  float _moveSpeed = 0;
  float _h = 0, _v = 0;
  float _inputAmount = 0;
  Vec3 _combinedInput{0};
  float _moveGravity = 0;
  float _directionVertical = 0, _directionHorizontal = 0;
};

}  // namespace doz
