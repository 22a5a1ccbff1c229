#pragma once
// The lift cabin's volume: the human characters inside it, each once.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/physics/Collider.h"

namespace doz {

class PlayerController;

class PlayerCountTrigger : public Component, public TriggerListener {
 public:
  std::string _playerTag = "Player";
  Event<> PlayersListUpdateEvent;

  std::vector<PlayerController*> Players() const;
  bool Contains(const PlayerController& player) const;
  // Drops the characters that no longer exist (a leaver's), raising the event once when any went.
  void Prune();

  void Start() override;
  void OnDestroy() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  std::vector<Ref<PlayerController>> _playersIn;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz
