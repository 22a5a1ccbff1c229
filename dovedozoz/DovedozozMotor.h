#pragma once
// The Dozivaduv's walk, on the owner's client: camera-relative at its run
// speed, or at its ghost speed in ghost form, the fall, the turn toward the
// walk (no attack-mode exception) and the animator's "Run". It reads one
// DovedozozInput a frame; it sends nothing over the network.
#include "dovedozoz/DovedozozTuning.h"
#include "player/CharacterMotor.h"

namespace doz {

class AnimatorController;
class DovedozozController;

// One frame of what the motor is told.
struct DovedozozInput {
  // The raw axes "Horizontal" and "Vertical" (0 while charging or while the attack shows).
  float h = 0, v = 0;
  bool ghost = false;
};

class DovedozozMotor : public CharacterMotor {
 public:
  // The Dozivaduv's tuning, its controller's (config/dovedozoz): run and ghost speeds, the turn.
  const DovedozozTuning& Tuning() const;

  void Step(const DovedozozInput& input, float dt);

  void Awake() override;

 private:
  Ref<DovedozozController> _main;
  Ref<AnimatorController> _anim;
  DovedozozTuning _alone;  // without a controller: the defaults
};

}  // namespace doz
