#pragma once
// A sub-state beside the zombie's main state, on the master only: any change
// of the zombie's health makes it flinch, its death ends the brain and
// credits the kill through the roster.
#include <vector>

#include "enemies/ZombieState.h"
#include "engine/Event.h"

namespace doz {

class ZombieHitDetector : public ZombieState {
 public:
  void OnStart(ZombieStateController& controller) override;
  void OnEnd() override;
  void OnGetHit(int32_t sourceId, float health, float delta);
  void OnDeath(int32_t attackerId);

 private:
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz
