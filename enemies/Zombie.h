#pragma once
// A zombie: a replicated room object that waits at its post in a room. Its
// brain (ZombieStateController and the states) runs on the master only; a
// client that becomes master starts it there afresh. Every client registers
// it with the zombie manager, hangs it on its room's spawn point, plays its
// groans and runs its death; the master removes the body after a delay.
// Other clients follow its pose and animation through its state streams, so
// their copies never steer its agent.
#include "enemies/EnemyTuning.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/net/ReplicatedView.h"
#include "engine/physics/Collider.h"

namespace doz {

class AnimatorController;
class Collider;
class Health;
class RagdollController;
class ZombieAttackController;
class ZombieLookController;
class ZombieMovementController;
class ZombieStateController;

class Zombie : public Component, public net::NetworkInstantiateHandler {
 public:
  static constexpr float DeathForce = 20;

  // Configuration.
  // The zombie's tuning (config/enemies); the body waits deathDestroyDelay seconds before it goes.
  const ZombieTuning& Tuning() const { return _tuning; }
  void SetTuning(ZombieTuning tuning) { _tuning = std::move(tuning); }
  Ref<Collider> _collider;

  RagdollController* Ragdoll();
  doz::AnimatorController* Anim();
  ZombieLookController* LookController();
  ZombieMovementController* MovementController();
  ZombieAttackController* AttackController();
  ZombieStateController* StateController();
  Health* HealthComponent();
  Collider* MainCollider() const { return _collider.Get(); }
  net::ReplicatedView* View();
  bool IsWaitDestroy() const { return _isWaitDestroy; }
  bool IsDead() const { return _isDead; }
  // This client runs the brain: it is the master (or alone).
  bool IsBrainHere() const;

  void Init();
  void Die();
  void RpcDie();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnNetworkInstantiate(const net::InstantiateInfo& info) override;

 private:
  template <class T>
  T* Cached(Ref<T>& slot);
  void RegisterCalls();
  void OnMasterClientSwitched();
  // The copies follow the stream; only the brain's client steers the agent.
  void SetSteering(bool on);

  Ref<RagdollController> _ragdoll;
  Ref<doz::AnimatorController> _anim;
  Ref<ZombieLookController> _look;
  Ref<ZombieMovementController> _movement;
  Ref<ZombieAttackController> _attack;
  Ref<ZombieStateController> _state;
  Ref<Health> _health;
  Ref<net::ReplicatedView> _view;
  ZombieTuning _tuning;
  float _destroyTimer = 0;
  bool _isWaitDestroy = false;
  bool _isDead = false;
  bool _callsRegistered = false;
  Subscription _masterSwitch;
};

}  // namespace doz
