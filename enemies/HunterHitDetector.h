#pragma once
// Reacts to the health of the player-controlled monster: fills the monster's
// health bar on the in-match display, reports hits by players to the master's
// roster and switches the hunter-area volume off on death. The monster's
// controller is reached through IHunterBody, so the enemies do not depend on
// the Dozivaduv's code.
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

class Health;

// What the hit detector needs of the monster it sits on.
class IHunterBody {
 public:
  virtual ~IHunterBody() = default;
  virtual Health* HealthComponent() = 0;
  virtual void EnableHunterAreaTrigger(bool enable) = 0;
  // The monster's bar on the in-match display.
  virtual void SetHealthBar(float part) = 0;
  virtual void HideHealthBar() = 0;
};

class HunterHitDetector : public Component {
 public:
  IHunterBody* Main();

  void Start() override;
  void OnDestroy() override;
  void OnGetHit(int32_t sourceId, float health, float delta);
  void OnDeath(int32_t attackerId);

 private:
  IHunterBody* _main = nullptr;
  Ref<Component> _mainComponent;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz
