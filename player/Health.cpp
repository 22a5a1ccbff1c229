#include "player/Health.h"

#include <cmath>
#include <limits>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/CallBounds.h"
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
  using net::SenderRule;
  // Amounts from the network are bounded: a NaN would poison the hit points for good.
  view->On<float, int32_t>(
      "RpcDamage",
      SenderRule::Anyone("a hit comes from the attacker's client: a player's own, the master's for zombies, "
                         "the victim's for traps"),
      [this](float amount, int32_t attacker) -> Result<void> {
        net::RoomService* s = net::RoomService::Find(app());
        net::ReplicatedView* v = View();
        PlayerId sender = s ? s->CurrentSender() : kNoPlayer;
        bool inRoom = s && s->InRoom();
        // A creature's own client may hurt it as hard as it likes (a trap kills
        // at once); everybody else's hit is capped.
        bool own = !inRoom || (v && sender == v->ControllerId());
        net::CallBounds& bounds = net::CallBounds::Of(app());
        if (Result<void> ok = own ? bounds.Range("the damage", amount, 0, std::numeric_limits<float>::max(), "")
                                  : bounds.Amount("the damage", amount, "maxDamagePerCall");
            !ok)
          return ok;
        // A named attacker is the sender (kills and hits are credited to him);
        // a nameless hit comes from the master (zombies) or the victim's own
        // client (traps).
        if (inRoom) {
          if (attacker != kNoPlayer && attacker != sender)
            return Failure(fmt::format("it names attacker {}, not its sender", attacker));
          if (attacker == kNoPlayer && !own && sender != s->Client().MasterId())
            return Failure("a hit without an attacker comes from the master or the victim's own client");
        }
        RpcDamage(amount, attacker);
        return Success();
      });
  view->On<float>("RpcHeal", SenderRule::Controller(), [this](float amount) -> Result<void> {
    if (Result<void> ok = net::CallBounds::Of(app()).Amount("the heal", amount, "maxHealPerCall"); !ok) return ok;
    RpcHeal(amount);
    return Success();
  });
  view->On<>("RpcRestoreHealth", SenderRule::Controller(), [this] { RpcRestoreHealth(); });
  view->On<float>("RpcSetArmor", SenderRule::Controller(), [this](float maxArmor) -> Result<void> {
    if (Result<void> ok = net::CallBounds::Of(app()).Amount("the armor", maxArmor, "maxArmor"); !ok) return ok;
    RpcSetArmor(maxArmor);
    return Success();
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
  // Every client runs a respawn; the controller's word restores the health everywhere.
  if (!IsMine()) return;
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
    if (!wasDead) {
      ++_deaths;
      _killer = attackerViewId;
      DeathEvent.Raise(attackerViewId);
    }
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
