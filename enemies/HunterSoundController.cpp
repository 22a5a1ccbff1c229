/*
 * Plays the hunter's sounds on every client through remote calls. Each Cmd method sends its call
 * to all, and the matching Rpc method plays the sound when the call arrives. The sender hears it
 * by the same route, so without a view a Cmd method plays nothing, not even locally.
 */
#include "enemies/HunterSoundController.h"

#include "enemies/RemoteCaller.h"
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

// Called from both Awake and Start: the second call helps when the view came late, and the flag
// keeps the handlers from being added twice.
void HunterSoundController::RegisterCalls() {
  net::ReplicatedView* view = View();
  if (_callsRegistered || !view) return;
  _callsRegistered = true;
  // Every client that runs the death sends it.
  view->On<>("RpcOnDeathSound", [this] { RpcOnDeathSound(); });
  view->On<bool>("RpcOnCast", [this](bool cast) {
    // A refused call plays nothing here.
    if (net::ReplicatedView* v = View(); v && !AcceptFromController(*v, "RpcOnCast")) return;
    RpcOnCast(cast);
  });
  view->On<>("RpcOnAoeAttack", [this] {
    if (net::ReplicatedView* v = View(); v && !AcceptFromController(*v, "RpcOnAoeAttack")) return;
    RpcOnAoeAttack();
  });
}

void HunterSoundController::CmdOnDeath() {
  if (net::ReplicatedView* v = View()) v->Command("RpcOnDeathSound", net::RpcTarget::All);
}
void HunterSoundController::CmdOnCast(bool cast) {
  if (net::ReplicatedView* v = View()) v->Command("RpcOnCast", net::RpcTarget::All, cast);
}
void HunterSoundController::CmdOnAoeAttack() {
  if (net::ReplicatedView* v = View()) v->Command("RpcOnAoeAttack", net::RpcTarget::All);
}

void HunterSoundController::RpcOnDeathSound() {
  // The ambient sound is stopped first, so it does not run on under the death sound.
  if (SoundPlayer* p = _ambientSound.Get()) p->Stop();
  if (SoundAction* s = _deathSound.Get()) s->Play();
}

void HunterSoundController::RpcOnCast(bool cast) {
  // One flag serves both ends of the cast: true plays the start sound, false the end sound, and an
  // unset one stays silent.
  if (SoundAction* s = cast ? _aoeCastOn.Get() : _aoeCastOff.Get()) s->Play();
}

void HunterSoundController::RpcOnAoeAttack() {
  if (SoundAction* s = _aoeAttackSound.Get()) s->Play();
}

}  // namespace doz
