/*
 * Turns one frame of input into a walk, a facing and the animator's blend values. Awake has to run
 * first, because it caches the sibling components and derives the gravity; Step then calls the
 * private steps in a fixed order. The enemy turn comes after the walk and replaces the default
 * directions and the turn toward the walk whenever it finds a target.
 */
#include "player/PlayerMotor.h"

#include <glm/geometric.hpp>
#include <limits>
#include <vector>

#include "engine/GameObject.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "player/PlayerAttacker.h"
#include "player/PlayerController.h"

namespace doz {

const PlayerTuning& PlayerMotor::Tuning() const {
  PlayerController* player = _player.Get();
  return player ? player->Tuning() : _alone;
}

void PlayerMotor::Awake() {
  CharacterMotor::Awake();
  _player = GetComponent<PlayerController>();
  _anim = GetComponent<Animator>();
  _attacker = GetComponent<PlayerAttacker>();
  // The falling acceleration of a jump of jumpHeight over jumpTime (there is no jump action).
  const PlayerTuning& t = Tuning();
  float half = t.jumpTime * 0.5f;
  // Rising h in half the jump time takes g = 2h / half². With a height of 1 and a time of 1, half
  // is 0.5 and gravity is -8. jumpTime must not be zero.
  SetGravity(-2 * t.jumpHeight / (half * half));
  _markedDisplacementTimer = Tuning().markedDisplacementPeriod;
}

void PlayerMotor::Step(const PlayerInput& input, float dt) {
  _isSprintKey = input.sprint;
  SetRotSpeed(Tuning().rotSpeed);
  if (input.marked) AdvanceMarkedDrift(dt);
  if (input.canMove) Movement(input, dt);
  // Default blend: all forward, nothing sideways. It must come before the enemy turn, which
  // overwrites it when a target is found.
  SetDirections(InputAmount(), 0);
  if (_isAttackMode) _hasAttackTarget = TurnToNearestEnemy();
  Fall(dt);
  // _hasAttackTarget is refreshed only in attack mode and keeps its last value afterwards, so both
  // flags are tested.
  if (!(_isAttackMode && _hasAttackTarget)) TurnTowardWalk(dt);
  AnimationParameters(input.carrying, dt);
}

void PlayerMotor::AdvanceMarkedDrift(float dt) {
  _markedDisplacementTimer -= dt;
  float a = _markedDisplacementUp ? Tuning().markedDisplacementRangeMax : -Tuning().markedDisplacementRangeMax;
  // With a period of 2 and a maximum of 30, an upward sweep gives -30 at timer 2, 0 at timer 1 and
  // 30 at timer 0. The next sweep negates a and so starts at 30, without a jump.
  float t =
      Tuning().markedDisplacementPeriod > 0 ? 1 - _markedDisplacementTimer / Tuning().markedDisplacementPeriod : 1.0f;
  _markedDirectionDisplacement = Mathf::Lerp(-a, a, t);
  if (_markedDisplacementTimer <= 0) {
    _markedDisplacementTimer = Tuning().markedDisplacementPeriod;
    _markedDisplacementUp = !_markedDisplacementUp;
  }
}

void PlayerMotor::Movement(const PlayerInput& input, float dt) {
  float h = input.sprint ? 0.0f : input.h;
  float v = input.sprint ? 2.0f : input.v;
  float speed = Tuning().runSpeed;
  // Slowed wins over sprint. A carrying or marked sprinter keeps the forced forward axes but moves
  // at runSpeed.
  if (input.slowed)
    speed = Tuning().slowDownSpeed;
  else if (input.sprint && !input.carrying && !input.marked)
    speed = Tuning().sprintSpeed;
  Transform* cam = Camera();
  Vec3 camForward = cam ? cam->forward() : Mathf::Forward;
  Vec3 camRight = cam ? cam->right() : Mathf::Right;
  Vec3 forward(camForward.x, 0, camForward.z);
  if (input.marked) forward = Rotation::AngleAxis(_markedDirectionDisplacement, Mathf::Up) * forward;
  Walk(h, v, speed, forward, camRight, dt);
}

bool PlayerMotor::TurnToNearestEnemy() {
  PlayerAttacker* attacker = _attacker.Get();
  float range = attacker ? attacker->AttackRange() : 0.0f;
  uint32_t layer = attacker ? attacker->ZombieLayer() : 0u;
  Vec3 self = transform().position();
  std::vector<Collider*> hits = Physics::OverlapSphere(self, range, layer, QueryTriggerInteraction::Ignore);
  Collider* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (Collider* c : hits) {
    Vec3 d = c->transform().position() - self;
    float sq = glm::dot(d, d);
    // The strict comparison keeps the first of equally distant colliders.
    if (sq < best) {
      best = sq;
      nearest = c;
    }
  }
  if (!nearest) return false;
  Vec3 to = nearest->transform().position() - self;
  to.y = 0;
  float len = glm::length(to);
  // An enemy straight above or below leaves no horizontal direction, so world forward stands in
  // and avoids a division by zero.
  Vec3 d = len > 1e-6f ? to / len : Mathf::Forward;
  // The input split into forward and sideways parts relative to the enemy.
  SetDirections(glm::dot(d, CombinedInput()), glm::dot(Rotation::AngleAxis(90, Mathf::Up) * d, CombinedInput()));
  RotateToTarget(nearest->transform().position());
  return true;
}

void PlayerMotor::RotateToTarget(Vec3 target) {
  Vec3 d = target - transform().position();
  d.y = 0;
  float len = glm::length(d);
  if (len < 1e-6f) return;
  transform().SetRotation(Rotation::LookRotation(d / len, Mathf::Up));
}

void PlayerMotor::AnimationParameters(bool carrying, float dt) {
  Animator* anim = _anim.Get();
  if (!anim) return;
  anim->SetFloat("Horizontal", DirectionHorizontal(), 0.1f, dt);
  anim->SetFloat("Vertical", _isSprintKey ? 2.0f : DirectionVertical(), 0.1f, dt);
  anim->SetBool("IsCarrying", carrying);
}

void PlayerMotor::ToAttackMode() {
  _isAttackMode = true;
  if (PlayerAttacker* a = _attacker.Get()) a->ToAttackMode(true);
}

void PlayerMotor::ToNormalMode() {
  _isAttackMode = false;
  if (PlayerAttacker* a = _attacker.Get()) a->ToAttackMode(false);
}

}  // namespace doz
