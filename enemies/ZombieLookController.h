#pragma once
// The zombie's sight: a view cone in front of it, a blind radius within which
// it notices a human without looking, and a sight ray that walls stop. It
// remembers the nearest human it saw and where.
#include "enemies/EnemyTuning.h"
#include "enemies/PreyLookController.h"

namespace doz {

class ZombieLookController : public PreyLookController {
 public:
  ZombieLookController() : PreyLookController(ZombieTuning{}.detectionDistance) {}

  // The zombie's tuning (config/enemies): its view angle, detection and blind distances.
  const ZombieTuning& Tuning() const { return _tuning; }
  void SetTuning(ZombieTuning tuning) {
    _tuning = std::move(tuning);
    SetDetectionDistance(_tuning.detectionDistance);
  }

  // 1 - viewAngle / 90: the least dot product of forward and the way to a human seen.
  float DotLimit() const { return 1 - _tuning.viewAngle / 90; }

  bool CheckPreyVisible(Prey& prey, float& distance) override;

 private:
  ZombieTuning _tuning;
};

}  // namespace doz
