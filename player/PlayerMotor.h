#pragma once
// The human's walk, on the owner's client: the speed of the frame (run,
// sprint, slowed), the drifting steering of a marked player, the turn toward
// the nearest enemy in attack mode, and the animator's locomotion parameters.
// It reads what the player asks and what holds the character from one
// PlayerInput a frame; it sends nothing over the network.
#include "engine/Component.h"
#include "player/CharacterMotor.h"
#include "player/PlayerTuning.h"

namespace doz {

class Animator;
class PlayerAttacker;
class PlayerController;

// One frame of what the motor is told.
struct PlayerInput {
  // The raw axes "Horizontal" and "Vertical".
  float h = 0, v = 0;
  // The sprint key is held: the axes are taken as h = 0, v = 2.
  bool sprint = false;
  // The walk is applied (the controls are on and no freeze holds the character).
  bool canMove = true;
  bool marked = false;
  bool slowed = false;
  bool carrying = false;
};

class PlayerMotor : public CharacterMotor {
 public:
  // The character's tuning, its controller's (config/player): speeds, the
  // turn, the jump that gives the falling acceleration, the marked drift.
  const PlayerTuning& Tuning() const;

  // One frame of the loop after the movement input: the drift, the walk, the
  // enemy turn in attack mode, the fall, the turn and the animator's floats.
  // Regeneration (between the enemy turn and the fall) touches nothing here.
  void Step(const PlayerInput& input, float dt);

  bool IsSprintKey() const { return _isSprintKey; }
  float MarkedDirectionDisplacement() const { return _markedDirectionDisplacement; }
  bool IsAttackMode() const { return _isAttackMode; }
  bool HasAttackTarget() const { return _hasAttackTarget; }
  void ToAttackMode();
  void ToNormalMode();
  // Faces the target at once in the horizontal plane.
  void RotateToTarget(Vec3 target);

  void Awake() override;

 private:
  void AdvanceMarkedDrift(float dt);
  void Movement(const PlayerInput& input, float dt);
  bool TurnToNearestEnemy();
  void AnimationParameters(bool carrying, float dt);

  Ref<PlayerController> _player;
  PlayerTuning _alone;  // without a controller: the defaults
  Ref<Animator> _anim;
  Ref<PlayerAttacker> _attacker;
  bool _isSprintKey = false;
  bool _markedDisplacementUp = true;
  float _markedDirectionDisplacement = 0;
  float _markedDisplacementTimer = 0;
  bool _isAttackMode = false;
  bool _hasAttackTarget = false;
};

}  // namespace doz
