#pragma once
// The freezing volume of the Dozivaduv's area attack: a human whose character
// enters it is frozen by his own client, so each client freezes only its own
// player and the freeze reaches the others through the player's state.
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"

namespace doz {

class DovedozozFreezeZone : public Component, public TriggerListener {
 public:
  // Configuration.
  std::string colliderTag = "Player";

  void Show() { gameObject().SetActive(true); }
  void Hide() { gameObject().SetActive(false); }
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace doz
