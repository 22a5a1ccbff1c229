#pragma once
// Hit points and armor of every creature that can be hurt: humans, the
// Dozivaduv, zombies and hunters. Every change is a command on the acting
// client and a remote call to all clients, which apply it the same way and
// raise the events; nothing is decided by the master. Only the sender checks
// whether the creature is already dead (see RpcDamage).
#include <cstdint>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"

namespace doz {

namespace net {
class ReplicatedView;
}

class Health : public Component {
 public:
  // sourceViewId: the attacking player's number, or -1; hp: the new value; delta: the signed change.
  Event<int32_t, float, float> HealthChangedEvent;
  // armor: the new armor as a part 0..1 of the maximum.
  Event<int32_t, float> ArmorChangeEvent;
  Event<int32_t> DeathEvent;

  // Configuration (before the object wakes): the creature's maximum hit points.
  void SetMaxHp(float maxHp) { _maxHp = maxHp; }

  void Awake() override;
  void Start() override;

  void CmdDamage(float damageAmount, int32_t attackerViewId);
  void CmdHeal(float healAmount);
  void CmdRestoreHealth();
  void CmdSetArmor(float maxArmor);

  void RpcDamage(float damageAmount, int32_t attackerViewId);
  void RpcHeal(float healAmount);
  void RpcRestoreHealth();
  void RpcSetArmor(float maxArmor);

  bool IsDead() const { return _isDead; }
  // Deaths through the replicated damage since the object was made (a kill
  // report counts once per death).
  int32_t Deaths() const { return _deaths; }
  // The attacker named by the hit that killed it last (-1: a zombie, a trap or nobody yet).
  PlayerId Killer() const { return _killer; }
  bool IsHealthFull() const { return _hp >= _maxHp; }
  float ArmorPart() const { return _maxArmor > 0 ? _armor / _maxArmor : 0.0f; }
  float MaxHp() const { return _maxHp; }
  float Hp() const { return _hp; }
  float Armor() const { return _armor; }
  float MaxArmor() const { return _maxArmor; }
  net::ReplicatedView* View();
  // This client owns the creature (or plays alone, or it has no view).
  bool IsMine();

 private:
  void RegisterCalls();

  float _maxHp = 100;
  float _maxArmor = 1;
  float _hp = 100;
  float _armor = 0;
  bool _isDead = false;
  int32_t _deaths = 0;
  PlayerId _killer = kNoPlayer;
  Ref<net::ReplicatedView> _view;
  bool _callsRegistered = false;
};

}  // namespace doz
