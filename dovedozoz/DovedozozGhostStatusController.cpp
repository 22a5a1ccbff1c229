/*
 * Works out on demand whether a ghost may turn solid, from the match rules, a cooldown and the
 * look controller. OnBecameGhost and ToStartState put the status in play, GetStatus then
 * recomputes it on each call, and OnRespawn parks it at None.
 */
#include "dovedozoz/DovedozozGhostStatusController.h"

#include "dovedozoz/DovedozozController.h"
#include "dovedozoz/DovedozozPorts.h"
#include "enemies/HunterLookController.h"
#include "engine/App.h"

namespace doz {

DovedozozController* DovedozozGhostStatusController::Main() {
  if (!_controller) _controller = GetComponent<DovedozozController>();
  return _controller.Get();
}

GhostStatus DovedozozGhostStatusController::GetStatus() {
  // None is sticky here, so a monster that has turned solid is not offered CanRespawn.
  if (_status == GhostStatus::None) return _status;
  IDovedozozMatchRules* match = DovedozozPorts::Match(app());
  DovedozozController* main = Main();
  HunterLookController* look = main ? main->LookController() : nullptr;
  // The first reason that holds wins, so a running cooldown hides the fact that humans are close.
  if (match && !match->IsFirstDoorOpen())
    _status = GhostStatus::GameNotStarted;
  else if (_respawnTimer > 0)
    _status = GhostStatus::RespawnCooldown;
  else if (look && look->IsAnyPreyInRange(_tuning.minRespawnDistance))
    _status = GhostStatus::PlayersClose;
  else if (look && look->IsAnyPreyVisible())
    _status = GhostStatus::PlayerSeeYou;
  else
    _status = GhostStatus::CanRespawn;
  return _status;
}

void DovedozozGhostStatusController::ToStartState() {
  _status = GhostStatus::GameNotStarted;
  _respawnTimer = 0;
}

void DovedozozGhostStatusController::OnBecameGhost() {
  _status = GhostStatus::RespawnCooldown;
  _respawnTimer = _tuning.respawnCooldown;
}

void DovedozozGhostStatusController::OnRespawn() {
  _status = GhostStatus::None;
  // Advance does not count under None, so this stays at the full cooldown until the next ghost
  // form.
  _respawnTimer = _tuning.respawnCooldown;
}

void DovedozozGhostStatusController::Advance(float dt) {
  if (_status != GhostStatus::None && _respawnTimer > 0) _respawnTimer -= dt;
}

void DovedozozGhostStatusController::Update() {
  DovedozozController* main = Main();
  if (main && main->IsOwner()) Advance(app().Time().deltaTime());
}

}  // namespace doz
