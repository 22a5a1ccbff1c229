/*
 * Slows a PlayerController whose tagged collider enters the zone and gives its speed back on exit,
 * then passes the collider on to the subscribers.
 */
#include "maze/SlowingTrigger.h"

#include "engine/GameObject.h"
#include "player/PlayerController.h"
#include "player/PlayerStates.h"

namespace doz {

void SlowingTrigger::OnTriggerEnter(Collider& other) {
  if (!HasColliderTag(other)) return;
  if (auto* pc = other.gameObject().GetComponent<PlayerController>()) pc->States()->SlowDown();
  // Raised also for a tagged collider that has no PlayerController.
  onTriggerEnter.Raise(other);
}

void SlowingTrigger::OnTriggerExit(Collider& other) {
  if (!HasColliderTag(other)) return;
  // Leaving either of two overlapping zones gives the speed back.
  if (auto* pc = other.gameObject().GetComponent<PlayerController>()) pc->States()->BackToNormalSpeed();
  onTriggerExit.Raise(other);
}

}  // namespace doz
