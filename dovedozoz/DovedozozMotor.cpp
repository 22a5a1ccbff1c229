/*
 * Turns one frame of input into movement in a fixed order: walk, directions, fall, turn, then the
 * "Run" flag. The tuning comes from the controller on the same object, or from the defaults when
 * there is none.
 */
#include "dovedozoz/DovedozozMotor.h"

#include "dovedozoz/DovedozozController.h"
#include "engine/GameObject.h"
#include "player/AnimatorController.h"

namespace doz {

const DovedozozTuning& DovedozozMotor::Tuning() const {
  DovedozozController* main = _main.Get();
  return main ? main->Tuning() : _alone;
}

void DovedozozMotor::Awake() {
  CharacterMotor::Awake();
  _main = GetComponent<DovedozozController>();
  _anim = GetComponent<AnimatorController>();
  SetGravity(-9.8f);
  SetGroundedGravity(-0.05f);
}

void DovedozozMotor::Step(const DovedozozInput& input, float dt) {
  const DovedozozTuning& t = Tuning();
  SetRotSpeed(t.rotSpeed);
  Transform* cam = Camera();
  Vec3 camForward = cam ? cam->forward() : transform().forward();
  Vec3 camRight = cam ? cam->right() : transform().right();
  // Dropping the camera's height component keeps the walk level when the camera looks up or down.
  Vec3 forward(camForward.x, 0, camForward.z);
  Walk(input.h, input.v, input.ghost ? t.ghostSpeed : t.runSpeed, forward, camRight, dt);
  SetDirections(InputAmount(), 0);
  Fall(dt);
  TurnTowardWalk(dt);
  if (AnimatorController* anim = _anim.Get()) anim->SetBool("Run", DirectionVertical() != 0);
}

}  // namespace doz
