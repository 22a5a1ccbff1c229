#pragma once
// The owner's reach for keys and first-aid kits lying in the maze.
#include <string>

#include "engine/Component.h"
#include "engine/physics/Collider.h"

namespace doz {

class PlayerController;

class PickUpDetector : public Component, public TriggerListener {
 public:
  // Configuration.
  std::string _keyTag = "Key";
  std::string _firstAidKitTag = "FirstAidKit";

  PlayerController* PlayerComponent();
  void OnTriggerEnter(Collider& other) override;

 private:
  Ref<PlayerController> _player;
};

// A trigger below the level: whoever falls in comes back (a living local
// player), and so does a local item.
class FallOutDetector : public Component, public TriggerListener {
 public:
  // Configuration.
  std::string _playerTag = "Player";
  std::string _itemTag = "Item";
  bool _reportToAnalytics = true;

  void OnTriggerEnter(Collider& other) override;
};

}  // namespace doz
