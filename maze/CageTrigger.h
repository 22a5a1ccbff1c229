#pragma once
// The allies' volume in front of a cage, up only while the cage is locked:
// the local player's character that walks in (not the prisoner's) gets the
// cage as its current interactable and the action button; walking out takes
// both away.
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/physics/Collider.h"

namespace doz {

class PlayerController;
class RespawnCage;

class CageTrigger : public Component, public TriggerListener {
 public:
  Ref<RespawnCage> _cage;
  std::string playerTag = "Player";

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  // The local participant's character when it is an ally of the cage's prisoner.
  PlayerController* LocalAlly(Collider& other) const;
};

}  // namespace doz
