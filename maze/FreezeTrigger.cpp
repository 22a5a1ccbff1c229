/*
 * Freezes first and raises onTriggerEnter last, so listeners hear only of entries that passed the
 * tag, component and ownership checks.
 */
#include "maze/FreezeTrigger.h"

#include "engine/GameObject.h"
#include "player/PlayerController.h"
#include "player/PlayerStates.h"

namespace doz {

void FreezeTrigger::OnTriggerEnter(Collider& other) {
  if (!HasColliderTag(other)) return;
  auto* pc = other.gameObject().GetComponent<PlayerController>();
  if (!pc || !pc->IsOwner()) return;
  pc->States()->CmdFreeze();
  onTriggerEnter.Raise(other);
}

}  // namespace doz
