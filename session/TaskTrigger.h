#pragma once
// A trigger that completes its task when a collider of its tag enters. It
// makes no ownership test.
#include "engine/Ref.h"
#include "session/Trigger.h"

namespace doz {

class Task;

class TaskTrigger : public Trigger {
 public:
  Task* task = nullptr;

  void OnTriggerEnter(Collider& other) override;
};

}  // namespace doz
