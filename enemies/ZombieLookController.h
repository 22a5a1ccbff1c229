#pragma once
// The zombie's sight: a view cone in front of it, a blind radius within which
// it notices a human without looking, and a sight ray that walls stop. It
// remembers the nearest human it saw and where.
#include "enemies/PreyLookController.h"

namespace doz {

class ZombieLookController : public PreyLookController {
 public:
  ZombieLookController() : PreyLookController(12) {}

  // Configuration.
  float _viewAngle = 60;
  float _blindDetectionDistance = 2;

  // 1 - viewAngle / 90: the least dot product of forward and the way to a human seen.
  float DotLimit() const { return 1 - _viewAngle / 90; }

  bool CheckPreyVisible(Prey& prey, float& distance) override;
};

}  // namespace doz
