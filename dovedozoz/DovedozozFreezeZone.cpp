/*
 * Filters each trigger entry by tag, then by component, then by ownership, before it issues the
 * player's freeze command.
 */
#include "dovedozoz/DovedozozFreezeZone.h"

#include "engine/GameObject.h"
#include "player/PlayerController.h"

namespace doz {

void DovedozozFreezeZone::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag(colliderTag)) return;
  PlayerController* pc = other.gameObject().GetComponent<PlayerController>();
  if (pc && pc->IsOwner()) pc->States()->CmdFreeze();
}

}  // namespace doz
