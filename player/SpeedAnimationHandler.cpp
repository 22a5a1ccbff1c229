/*
 * Turns the distance moved since the previous frame into a speed and hands it to the animator
 * found at start.
 */
#include "player/SpeedAnimationHandler.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/anim/Animator.h"

namespace doz {

void SpeedAnimationHandler::Start() {
  _anim = GetComponent<Animator>();
  _lastPosition = transform().position();
}

void SpeedAnimationHandler::Update() {
  float dt = app().Time().deltaTime();
  Vec3 now = transform().position();
  // A zero delta time has no speed; the animator then keeps its last value.
  if (Animator* a = _anim.Get(); a && dt > 0) a->SetFloat(_animParamName, glm::distance(now, _lastPosition) / dt);
  _lastPosition = now;
}

}  // namespace doz
