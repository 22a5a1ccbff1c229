/*
 * Forwards named animation parameters to the Animator on the same object, hashing each name on the
 * way; without an Animator the calls do nothing.
 */
#include "player/AnimatorController.h"

#include "engine/GameObject.h"
#include "engine/anim/Animator.h"

namespace doz {

void AnimatorController::Awake() { _animator = GetComponent<Animator>(); }

// Looks the Animator up again while the reference is empty, so calls made before Awake can still
// find it.
Animator* AnimatorController::Anim() {
  if (!_animator) _animator = GetComponent<Animator>();
  return _animator.Get();
}

void AnimatorController::SetBool(std::string_view paramName, bool paramValue) {
  if (Animator* a = Anim()) a->SetBool(Animator::StringToHash(paramName), paramValue);
}

void AnimatorController::SetTrigger(std::string_view paramName) {
  if (Animator* a = Anim()) a->SetTrigger(Animator::StringToHash(paramName));
}

void AnimatorController::ResetTrigger(std::string_view paramName) {
  if (Animator* a = Anim()) a->ResetTrigger(Animator::StringToHash(paramName));
}

void AnimatorController::Disable() {
  if (Animator* a = Anim()) a->SetEnabled(false);
}

}  // namespace doz
