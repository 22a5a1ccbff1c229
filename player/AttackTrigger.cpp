#include "player/AttackTrigger.h"

#include <algorithm>
#include <utility>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "player/Health.h"

namespace doz {

void AttackTrigger::Init(float damage) {
  _isInit = true;
  _damage = damage;
}

void AttackTrigger::Enable(float duration) {
  if (!_isInit) {
    app().Log().Error("Trying to enable AttackTrigger '" + gameObject().name() + "' that is not initialized.");
    return;
  }
  if (_wait) StopRoutine(std::exchange(_wait, 0));
  gameObject().SetActive(true);
  if (!gameObject().activeInHierarchy()) {
    // The holder is switched off (a weapon put away): no window opens, and
    // none is left open, without a closing routine, for when it shows again.
    gameObject().SetActive(false);
    return;
  }
  _wait = StartRoutine(CloseAfter(duration));
}

Routine AttackTrigger::CloseAfter(float duration) {
  co_await Wait(duration);
  // Cleared first so that Disable does not try to stop the routine it is being called from.
  _wait = 0;
  Disable();
}

void AttackTrigger::Disable() {
  if (_wait) {
    StopRoutine(_wait);
    _wait = 0;
  }
  gameObject().SetActive(false);
}

bool AttackTrigger::IsOpen() const { return gameObject().activeInHierarchy(); }

void AttackTrigger::OnTriggerEnter(Collider& other) {
  if (!_isInit) return;
  if (other.isTrigger() && _ignoreTriggers) return;
  net::ReplicatedView* linked = _linkedView.Get();
  if (_onlyLocalAttacks && linked) {
    net::RoomService* s = net::RoomService::Find(app());
    // Ownership matters only inside a room; outside one the hit goes on to the other checks.
    if (s && s->InRoom() && !linked->IsMine()) return;
  }
  GameObject& target = other.gameObject();
  if (std::none_of(_targetTags.begin(), _targetTags.end(), [&](const std::string& t) { return target.CompareTag(t); }))
    return;
  Health* health = target.GetComponent<Health>();
  if (!health) return;
  // The attacker's own body never takes its own blow.
  if (linked && &linked->gameObject() == &target) return;
  if (_onlyLocalTargets && !health->IsMine()) return;
  // Room objects (zombies) belong to no player: their hits carry -1.
  int32_t attacker = linked && !linked->IsRoomObject() ? linked->OwnerId() : kNoPlayer;
  health->CmdDamage(_damage, attacker);
  // Raised after the damage call, and only for hits that passed every filter above.
  HitEvent.Raise(*health);
}

}  // namespace doz
