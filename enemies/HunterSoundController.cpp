/*
 * Plays the monster's sounds on the clients. A Cmd method sends a named call to all of them, and
 * the handler that RegisterCalls bound to that name plays the sound there, so the two names must
 * stay equal.
 */
#include "enemies/HunterSoundController.h"

#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "services/SoundAction.h"
#include "services/SoundPlayer.h"

namespace doz {

net::ReplicatedView* HunterSoundController::View() {
  if (!_view) _view = GetComponent<net::ReplicatedView>();
  return _view.Get();
}

void HunterSoundController::Awake() { RegisterCalls(); }
void HunterSoundController::Start() { RegisterCalls(); }

void HunterSoundController::RegisterCalls() {
  net::ReplicatedView* view = View();
  // Awake and Start both come here: if Awake finds no view, Start tries again, and the flag keeps
  // the second pass from registering the handlers twice.
  if (_callsRegistered || !view) return;
  _callsRegistered = true;
  const net::SenderRule controller = net::SenderRule::Controller();
  // Every client runs the death; the controller's client sounds it.
  view->On<>("RpcOnDeathSound", controller, [this] { RpcOnDeathSound(); });
  view->On<bool>("RpcOnCast", controller, [this](bool cast) { RpcOnCast(cast); });
  view->On<>("RpcOnAoeAttack", controller, [this] { RpcOnAoeAttack(); });
}

void HunterSoundController::CmdOnDeath() {
  if (net::ReplicatedView* v = View(); v && v->IsMine()) v->Command("RpcOnDeathSound", net::RpcTarget::All);
}
void HunterSoundController::CmdOnCast(bool cast) {
  if (net::ReplicatedView* v = View()) v->Command("RpcOnCast", net::RpcTarget::All, cast);
}
void HunterSoundController::CmdOnAoeAttack() {
  if (net::ReplicatedView* v = View()) v->Command("RpcOnAoeAttack", net::RpcTarget::All);
}

void HunterSoundController::RpcOnDeathSound() {
  if (SoundPlayer* p = _ambientSound.Get()) p->Stop();
  if (SoundAction* s = _deathSound.Get()) s->Play();
}

void HunterSoundController::RpcOnCast(bool cast) {
  // An unset sound is skipped silently, with no fallback to the other one.
  if (SoundAction* s = cast ? _aoeCastOn.Get() : _aoeCastOff.Get()) s->Play();
}

void HunterSoundController::RpcOnAoeAttack() {
  if (SoundAction* s = _aoeAttackSound.Get()) s->Play();
}

}  // namespace doz
