/*
 * Turns a press of the lift's button into one call to the lift on each client. Interact sends the
 * press to all, and RpcButtonPressed carries it out: it deactivates the button, tells the lift and
 * slides the button view in. The trigger methods remember the local character in the volume, so
 * that Activate can offer the button to someone who came before it was usable.
 */
#include "match/LiftControl.h"

#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "match/Lift.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "services/AnalyticManager.h"

namespace doz {

void LiftControl::Awake() {
  // Usable only once the lift opens.
  IsActive = false;
  if (GameObject* m = markerUI.Get()) m->SetActive(false);
  if (net::ReplicatedView* view = View())
    view->On<>("RpcButtonPressed", net::SenderRule::Anyone("any human in the open lift may press its button"),
               [this]() -> Result<void> {
                 Lift* lift = _lift.Get();
                 // Checked against this client's own lift, since the sender rule lets anyone call;
                 // a press that arrives while the lift is closed changes nothing here.
                 if (!lift || !lift->IsOpen()) return Failure("the lift is not open");
                 RpcButtonPressed();
                 return Success();
               });
}

void LiftControl::Activate() {
  InteractableObject::Activate();
  if (GameObject* m = markerUI.Get()) m->SetActive(true);
  // Whoever already stands at the button when the lift opens gets it: he hears no enter.
  if (PlayerController* pc = _localInside.Get()) Offer(*pc);
}

void LiftControl::Offer(PlayerController& pc) {
  ShowHint(std::string(), true);
  pc.Carrying()->SetInteractableObject(this);
}

void LiftControl::Deactivate() {
  InteractableObject::Deactivate();
  if (GameObject* m = markerUI.Get()) m->SetActive(false);
}

void LiftControl::OnTriggerEnter(Collider& other) {
  PlayerController* pc = LocalCharacter(other);
  if (!pc) return;
  // A different character starts from zero; colliders counted for the previous one would keep him
  // inside after he left.
  if (_localInside.Get() != pc) _localColliders = 0;
  _localInside = pc;
  ++_localColliders;
  if (IsActive) Offer(*pc);
}

void LiftControl::OnTriggerExit(Collider& other) {
  PlayerController* pc = LocalCharacter(other);
  // With two colliders in the volume the count is 2: the first exit leaves 1 and he stays inside,
  // the second reaches 0 and clears him.
  if (pc && pc == _localInside.Get() && --_localColliders <= 0) {
    _localInside = nullptr;
    _localColliders = 0;
  }
  InteractableObject::OnTriggerExit(other);
}

void LiftControl::Interact(PlayerId playerId) {
  if (!IsActive) return;
  InteractableObject::Interact(playerId);
  if (net::ReplicatedView* view = View())
    view->Command("RpcButtonPressed", net::RpcTarget::All);
  else
    RpcButtonPressed();
}

void LiftControl::RpcButtonPressed() {
  App::CurrentScope scope(app());
  if (AnalyticManager* analytics = AnalyticManager::Instance()) analytics->ReportMazeProgressFunnel("LiftButton");
  Deactivate();
  if (Lift* lift = _lift.Get()) lift->OnLiftButton();
  if (isActiveAndEnabled()) StartRoutine(PushButton());
}

Routine LiftControl::PushButton() {
  Transform* button = _buttonView.Get();
  if (!button) co_return;
  Vec3 start = button->position();
  Vec3 end = start - 0.05f * button->forward();
  // The button moves 0.05 against its forward axis in half a second, so at t = 0.25 it is 0.025
  // in. The last frame may carry t past 0.5; the clamp lands it exactly on the end.
  for (float t = 0; t < 0.5f;) {
    co_await NextFrame();
    t += app().Time().deltaTime();
    if (Transform* b = _buttonView.Get()) b->SetPosition(Mathf::Lerp(start, end, Mathf::Clamp01(t / 0.5f)));
  }
}

}  // namespace doz
