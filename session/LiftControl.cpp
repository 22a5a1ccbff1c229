/*
 * Turns the use of the lift's button into a press on all clients. A local character entering the
 * trigger takes this control as its object to use; Interact then broadcasts the press, and
 * RpcButtonPressed deactivates the control, tells the lift and moves the button. Without a view
 * the press runs locally.
 */
#include "session/LiftControl.h"

#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "player/PlayerController.h"
#include "services/AnalyticManager.h"
#include "session/Lift.h"

namespace doz {

void LiftControl::Awake() {
  // Usable only once the lift opens.
  IsActive = false;
  if (GameObject* m = markerUI.Get()) m->SetActive(false);
  if (net::ReplicatedView* view = View())
    view->On<>("RpcButtonPressed", net::SenderRule::Anyone("any human in the open lift may press its button"),
               [this]() -> Result<void> {
                 // Since any sender is accepted, the press is checked against this client's own
                 // lift; a missing or closed one refuses it.
                 Lift* lift = _lift.Get();
                 if (!lift || !lift->IsOpen()) return Failure("the lift is not open");
                 RpcButtonPressed();
                 return Success();
               });
}

void LiftControl::Activate() {
  InteractableObject::Activate();
  if (GameObject* m = markerUI.Get()) m->SetActive(true);
}

void LiftControl::Deactivate() {
  InteractableObject::Deactivate();
  if (GameObject* m = markerUI.Get()) m->SetActive(false);
}

void LiftControl::OnTriggerEnter(Collider& other) {
  if (!IsActive) return;
  PlayerController* pc = LocalCharacter(other);
  if (!pc) return;
  ShowHint(std::string(), true);
  pc->SetInteractableObject(this);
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

// Slides the button 0.05 units against its forward direction in 0.5 seconds; at t = 0.25 it is
// 0.025 units in.
Routine LiftControl::PushButton() {
  Transform* button = _buttonView.Get();
  if (!button) co_return;
  Vec3 start = button->position();
  Vec3 end = start - 0.05f * button->forward();
  for (float t = 0; t < 0.5f;) {
    co_await NextFrame();
    t += app().Time().deltaTime();
    // The button is fetched again after each wait because it may be gone by then. The clamp stops
    // a long frame from overshooting: t = 0.6 still gives the end position.
    if (Transform* b = _buttonView.Get()) b->SetPosition(Mathf::Lerp(start, end, Mathf::Clamp01(t / 0.5f)));
  }
}

}  // namespace doz
