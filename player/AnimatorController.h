#pragma once
// The animator front that hunters, zombies and the Dozivaduv drive: named
// parameters, with the walk, run, idle and rage names configured per creature.
#include <string>
#include <string_view>

#include "engine/Component.h"

namespace doz {

class Animator;

class AnimatorController : public Component {
 public:
  // Configuration.
  std::string _walkParamName, _runParamName, _idleParam, _rageParam;

  const std::string& WalkParam() const { return _walkParamName; }
  const std::string& RunParam() const { return _runParamName; }
  const std::string& IdleParam() const { return _idleParam; }
  const std::string& RageParam() const { return _rageParam; }

  void Awake() override;
  void SetBool(std::string_view paramName, bool paramValue);
  void SetTrigger(std::string_view paramName);
  void ResetTrigger(std::string_view paramName);
  void Disable();
  Animator* Anim();

 private:
  Ref<Animator> _animator;
};

}  // namespace doz
