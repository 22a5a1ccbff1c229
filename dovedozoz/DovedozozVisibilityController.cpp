/*
 * Keeps the timers and the status that decide when a solid body may hide again. OnRespawn starts
 * the hide cooldown, Advance counts it down and follows sightings on the owner's client, and
 * GetStatus combines both into the answer. None, the ghost's status, is left only through
 * OnRespawn.
 */
#include "dovedozoz/DovedozozVisibilityController.h"

#include "dovedozoz/DovedozozController.h"
#include "enemies/HunterLookController.h"
#include "engine/App.h"

namespace doz {

using VS = DovedozozVisibilityStatus;

DovedozozController* DovedozozVisibilityController::Main() {
  if (!_controller) _controller = GetComponent<DovedozozController>();
  return _controller.Get();
}

bool DovedozozVisibilityController::HumanInSight() {
  DovedozozController* main = Main();
  HunterLookController* look = main ? main->LookController() : nullptr;
  return look && look->IsAnyPreyVisible();
}

// Asking also moves the machine: Advance does not leave HideCooldown when its timer runs out, so a
// finished cooldown becomes Visible or CanHide only through this call.
VS DovedozozVisibilityController::GetStatus() {
  if (_status == VS::None) return _status;
  if (_hideTimer > 0)
    _status = VS::HideCooldown;
  else if (HumanInSight())
    _status = VS::Visible;
  else if (_status == VS::VisibilityDelay && _visibilityTimer > 0)
    _status = VS::VisibilityDelay;
  else
    _status = VS::CanHide;
  return _status;
}

void DovedozozVisibilityController::OnBecameGhost() { _status = VS::None; }

void DovedozozVisibilityController::OnRespawn() {
  _status = VS::HideCooldown;
  _hideTimer = _tuning.hideCooldown;
}

void DovedozozVisibilityController::Advance(float dt) {
  if (_status != VS::None && _hideTimer > 0) _hideTimer -= dt;
  if (_status != VS::Visible && _status != VS::VisibilityDelay && _status != VS::CanHide) return;
  if (HumanInSight()) {
    _status = VS::Visible;
  } else if (_status == VS::Visible) {
    _status = VS::VisibilityDelay;
    // Armed once, on the change from Visible; with a delay of 5 the following unseen frames count
    // it down, and a new sighting makes the next loss start again from 5.
    _visibilityTimer = _tuning.visibilityDelay;
  } else {
    _visibilityTimer -= dt;
  }
}

void DovedozozVisibilityController::Update() {
  DovedozozController* main = Main();
  if (main && main->IsOwner()) Advance(app().Time().deltaTime());
}

}  // namespace doz
