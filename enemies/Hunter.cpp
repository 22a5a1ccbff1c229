/*
 * Ties the AI hunter's components together and decides which client runs its state machine. Start
 * enters the first state on the master only, or on a client with no room service at all. Every
 * client with a room service also listens for a change of master, so the hunter goes on when the
 * master leaves.
 */
#include "enemies/Hunter.h"

#include "enemies/HunterHeadController.h"
#include "enemies/HunterLookController.h"
#include "enemies/HunterMovementController.h"
#include "enemies/HunterSoundController.h"
#include "enemies/HunterStateController.h"
#include "enemies/HunterStates.h"
#include "engine/App.h"
#include "engine/net/RoomService.h"
#include "player/AnimatorController.h"
#include "player/Health.h"

namespace doz {

template <class T>
T* Hunter::Cached(Ref<T>& slot) {
  // An empty slot is looked up again on each call, so a companion added later is still found;
  // callers must expect null until then.
  if (!slot) slot = GetComponent<T>();
  return slot.Get();
}

AnimatorController* Hunter::Anim() { return Cached(_anim); }
HunterLookController* Hunter::LookController() { return Cached(_look); }
HunterMovementController* Hunter::MovementController() { return Cached(_movement); }
HunterHeadController* Hunter::HeadController() { return Cached(_head); }
HunterStateController* Hunter::StateController() { return Cached(_state); }
Health* Hunter::HealthComponent() { return Cached(_health); }
HunterSoundController* Hunter::Sound() { return Cached(_sound); }

void Hunter::DisableHunterAreaTrigger() {
  if (GameObject* area = _hunterAreaTrigger.Get()) area->SetActive(false);
}

void Hunter::Start() {
  net::RoomService* s = net::RoomService::Find(app());
  // Subscribed before the master check below, because a client that is not the master now may have
  // to take over later.
  if (s) _masterSwitch = s->masterSwitched.Subscribe([this](PlayerId) { OnMasterClientSwitched(); });
  bool master = !s || s->CountsAsMaster();
  HunterStateController* states = StateController();
  if (!master || _tuning.isActivated || !states) return;
  if (_tuning.startIdle)
    states->SwitchState<IdleState>();
  else
    states->SwitchState<WalkingHunterState>();
}

// The handler captures this, so the subscription must not outlive the component.
void Hunter::OnDestroy() { _masterSwitch = {}; }

void Hunter::OnMasterClientSwitched() {
  net::RoomService* s = net::RoomService::Find(app());
  if (!s || !s->Client().IsMaster()) return;
  // The new master does not know the old one's state, so it enters walking whatever startIdle and
  // isActivated say.
  if (HunterStateController* states = StateController()) states->SwitchState<WalkingHunterState>();
}

}  // namespace doz
