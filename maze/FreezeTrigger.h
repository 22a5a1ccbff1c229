#pragma once
// The freezing zone of a steam vent: the local player's character that walks
// in is frozen (its owner's CmdFreeze), then the zone tells its vent. Entering
// is handled only on the frozen player's own client, so only that client's
// vent pauses.
#include "session/Trigger.h"

namespace doz {

class FreezeTrigger : public Trigger {
 public:
  FreezeTrigger() { onlyMine = true; }
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace doz
