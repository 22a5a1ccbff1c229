/*
 * Keeps track of the usable object the local character stands at, with its hint and action button.
 * Entering an active object's trigger shows the hint and makes it current in the character's
 * PlayerCarrying; leaving hides the hint and clears that entry, and the base Interact only hides
 * the hint.
 */
#include "match/InteractableObject.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "match/GameController.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "session/MatchHud.h"

namespace doz {

void ShowActionButton(App& app, bool show) {
  if (IPlayerDisplay* d = PlayerPorts::Display(app)) d->ShowButton(PlayerButton::Action, show);
}

net::ReplicatedView* InteractableObject::View() {
  // Looked up on first use and kept; a null result is looked up again next time.
  if (!_view) _view = GetComponent<net::ReplicatedView>();
  return _view;
}

PlayerController* InteractableObject::LocalCharacter(const Collider& other) {
  auto* pc = other.gameObject().GetComponentInParent<PlayerController>();
  return pc && pc->IsOwner() ? pc : nullptr;
}

bool InteractableObject::IsCurrentOfLocalCharacter() const {
  GameController* gc = GameController::Instance();
  PlayerController* pc = gc ? gc->playerController.Get() : nullptr;
  return pc && pc->Carrying()->InteractableObject() == this;
}

void InteractableObject::ShowHint(const std::string& text, bool actionButton) {
  MatchHud& hud = MatchHud::Of(app());
  hud.hint = text;
  hud.hintShown = !text.empty();
  if (actionButton) ShowActionButton(app(), true);
}

void InteractableObject::HideHint() {
  MatchHud& hud = MatchHud::Of(app());
  hud.hint.clear();
  hud.hintShown = false;
  ShowActionButton(app(), false);
}

void InteractableObject::OnTriggerEnter(Collider& other) {
  if (!IsActive) return;
  PlayerController* pc = LocalCharacter(other);
  if (!pc) return;
  ShowHint(HintText(), true);
  pc->Carrying()->SetInteractableObject(this);
}

// IsActive is not tested, so an object deactivated while he stood in it is still let go.
void InteractableObject::OnTriggerExit(Collider& other) {
  PlayerController* pc = LocalCharacter(other);
  if (!pc) return;
  HideHint();
  // Where volumes overlap, entering B and then leaving A must not clear B.
  if (pc->Carrying()->InteractableObject() == this) pc->Carrying()->SetInteractableObject(nullptr);
}

void InteractableObject::Interact(PlayerId) {
  if (IsActive) HideHint();
}

}  // namespace doz
