/*
 * Offers the cage to the local player's character while it stands in the volume and withdraws it
 * on leaving. Both handlers go through LocalAlly, so other clients' characters and the prisoner
 * change nothing here.
 */
#include "maze/CageTrigger.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "maze/RespawnCage.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "player/PlayerPorts.h"

namespace doz {

PlayerController* CageTrigger::LocalAlly(Collider& other) const {
  RespawnCage* cage = _cage.Get();
  if (!cage || !other.gameObject().CompareTag(playerTag)) return nullptr;
  auto* pc = other.gameObject().GetComponent<PlayerController>();
  if (!pc || !pc->IsOwner() || cage->CheckPrisoner(pc->OwnerId())) return nullptr;
  return pc;
}

void CageTrigger::OnTriggerEnter(Collider& other) {
  PlayerController* pc = LocalAlly(other);
  if (!pc) return;
  pc->Carrying()->SetInteractableObject(_cage.Get());
  if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->ShowButton(PlayerButton::Action, true);
}

void CageTrigger::OnTriggerExit(Collider& other) {
  PlayerController* pc = LocalAlly(other);
  if (!pc) return;
  // Clears the interactable only if it is still this cage; one set by something else in the
  // meantime stays.
  if (pc->Carrying()->InteractableObject() == _cage.Get()) pc->Carrying()->SetInteractableObject(nullptr);
  if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->ShowButton(PlayerButton::Action, false);
}

}  // namespace doz
