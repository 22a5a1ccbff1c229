#pragma once
// The hunter's vision: which humans are in range and which of them it can
// see. It sees all around; a human is seen when the sight ray from the eye
// point reaches that human's vision collider before anything else. The
// Dozivaduv's ghost and visibility rules ask the same questions.
#include "enemies/EnemyTuning.h"
#include "enemies/PreyLookController.h"

namespace doz {

class HunterLookController : public PreyLookController {
 public:
  HunterLookController() : PreyLookController(HunterTuning{}.detectionDistance) {}

  bool IsAnyPreyInRange(float range);
  bool CheckPreyVisible(Prey& prey, float& distance) override;
};

}  // namespace doz
