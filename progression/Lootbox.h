#pragma once
// The lootbox model of the menu's opening view. Its animation listens to
// TriggerFired ("Open", "Close").
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

class Lootbox : public Component {
 public:
  void Open() {
    if (isOpen) return;
    isOpen = true;
    TriggerFired.Raise("Open");
  }
  void Close() {
    isOpen = false;
    TriggerFired.Raise("Close");
  }

  bool isOpen = false;
  Event<const std::string&> TriggerFired;
};

}  // namespace doz
