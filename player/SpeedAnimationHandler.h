#pragma once
// Feeds an animator float with the object's speed over the ground (creatures
// moved by navigation rather than by input).
#include <string>

#include "common/Types.h"
#include "engine/Component.h"

namespace doz {

class Animator;

class SpeedAnimationHandler : public Component {
 public:
  // Configuration.
  std::string _animParamName;

  void Start() override;
  void Update() override;

 private:
  Ref<Animator> _anim;
  Vec3 _lastPosition{0};
};

}  // namespace doz
