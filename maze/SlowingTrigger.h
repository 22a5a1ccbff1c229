#pragma once
// A slowing zone: every character that walks in is slowed and gets its speed
// back when it walks out. It runs on every client for every character, so
// each client's copy of a character is slowed alike.
#include "session/Trigger.h"

namespace doz {

class SlowingTrigger : public Trigger {
 public:
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace doz
