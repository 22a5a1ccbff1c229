#pragma once
// Turns the hunter's body on the spot toward a point. Nothing moves the body
// itself; its walk and run speeds are kept for the animations.
#include "common/Types.h"
#include "enemies/EnemyTuning.h"
#include "engine/Component.h"
#include "engine/Mathf.h"

namespace doz {

class HunterMovementController : public Component {
 public:
  // The hunter's tuning (config/enemies): its walk and run speeds.
  const HunterTuning& Tuning() const { return _tuning; }
  void SetTuning(HunterTuning tuning) { _tuning = std::move(tuning); }

  void RotateTo(Vec3 target);

 private:
  HunterTuning _tuning;
};

// The look rotation along the flat direction toward target (world up); false
// when target is straight above or below.
bool FlatLookRotation(Vec3 from, Vec3 target, Quat& out);

}  // namespace doz
