#include "player/Health.h"

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"

namespace doz {

namespace {
bool InRoom(App& app) {
  net::RoomService* s = net::RoomService::Find(app);
  return s && s->InRoom();
}
}  // namespace

void Health::Awake() {
  _hp = _maxHp;
  RegisterCalls();
}

// A template may add the view after this component; the calls are registered once it is there.
void Health::Start() { RegisterCalls(); }

net::ReplicatedView* Health::View() {
  if (!_view) _view = GetComponent<net::ReplicatedView>();
  return _view.Get();
}

bool Health::IsMine() {
  net::ReplicatedView* view = View();
  return !view || view->IsMine();
}

void Health::RegisterCalls() {
  net::ReplicatedView* view = View();
  if (_callsRegistered || !view) return;
  _callsRegistered = true;
  // Amounts from the network must be numbers: a NaN would poison the hit points for good.
  view->On<float, int32_t>("RpcDamage", [this](float amount, int32_t attacker) {
    if (!std::isfinite(amount)) {
      app().Log().Error("RpcDamage on {} with a non-finite amount dropped", gameObject().name());
      return;
    }
    // The hit is sent by the attacker's own client: a named attacker must be
    // the sender (kills and hits are credited to him). Zombies, hunters and
    // traps hit without a name (-1).
    net::RoomService* s = net::RoomService::Find(app());
    if (s && s->InRoom() && attacker != kNoPlayer && attacker != s->CurrentSender()) {
      app().Log().Error("RpcDamage on {} from player {} naming attacker {} refused", gameObject().name(),
                        s->CurrentSender(), attacker);
      return;
    }
    RpcDamage(amount, attacker);
  });
  view->On<float>("RpcHeal", [this](float amount) {
    if (!std::isfinite(amount)) {
      app().Log().Error("RpcHeal on {} with a non-finite amount dropped", gameObject().name());
      return;
    }
    RpcHeal(amount);
  });
  view->On<>("RpcRestoreHealth", [this] { RpcRestoreHealth(); });
  view->On<float>("RpcSetArmor", [this](float maxArmor) {
    if (!std::isfinite(maxArmor) || maxArmor < 0) {
      app().Log().Error("RpcSetArmor on {} with a bad armor value dropped", gameObject().name());
      return;
    }
    RpcSetArmor(maxArmor);
  });
}

void Health::CmdDamage(float damageAmount, int32_t attackerViewId) {
  if (_isDead) return;
  if (!InRoom(app())) {
    RpcDamage(damageAmount, attackerViewId);
    return;
  }
  if (net::ReplicatedView* view = View()) view->RPC("RpcDamage", net::RpcTarget::All, damageAmount, attackerViewId);
}

void Health::CmdHeal(float healAmount) {
  if (_isDead) return;
  if (net::ReplicatedView* view = View()) view->Command("RpcHeal", net::RpcTarget::All, healAmount);
}

void Health::CmdRestoreHealth() {
  if (net::ReplicatedView* view = View()) view->Command("RpcRestoreHealth", net::RpcTarget::All);
}

void Health::CmdSetArmor(float maxArmor) {
  if (net::ReplicatedView* view = View()) view->Command("RpcSetArmor", net::RpcTarget::All, maxArmor);
}

void Health::RpcDamage(float damageAmount, int32_t attackerViewId) {
  if (_armor > 0) {
    _armor -= damageAmount;
    if (_armor > 0) {
      ArmorChangeEvent.Raise(attackerViewId, _armor / _maxArmor);
      return;
    }
    // The breaking hit carries its overflow on to the hit points.
    damageAmount = -_armor;
    _armor = 0;
    ArmorChangeEvent.Raise(attackerViewId, 0.0f);
  }
  _hp -= damageAmount;
  if (_hp <= 0) {
    _hp = 0;
    // Two clients may each hit a creature they still saw alive: the second hit
    // lands on a dead one. Only the hit that killed raises the death, so every
    // death listener counts one death per life.
    bool wasDead = _isDead;
    _isDead = true;
    if (!wasDead) DeathEvent.Raise(attackerViewId);
  }
  HealthChangedEvent.Raise(attackerViewId, _hp, -damageAmount);
}

void Health::RpcHeal(float healAmount) {
  // Not capped: regeneration stops at full by itself, vampirism earns what it earns.
  _hp += healAmount;
  HealthChangedEvent.Raise(-1, _hp, healAmount);
}

void Health::RpcRestoreHealth() {
  _isDead = false;
  _hp = _maxHp;
  HealthChangedEvent.Raise(-1, _maxHp, _maxHp);
}

void Health::RpcSetArmor(float maxArmor) { _maxArmor = _armor = maxArmor; }

}  // namespace doz
