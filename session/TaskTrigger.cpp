/*
 * Completes a task on a tagged collider's entry, without raising the base class's event.
 */
#include "session/TaskTrigger.h"

#include "session/Task.h"

namespace doz {

void TaskTrigger::OnTriggerEnter(Collider& other) {
  if (!HasColliderTag(other)) return;
  if (task) task->Complete();
  if (singleUse) DisableOwnCollider();
}

}  // namespace doz
