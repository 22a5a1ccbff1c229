/*
 * Runs a zombie's life on each client, from registration through death to removal of the body.
 * Awake and Start wire up the death call, and where the brain runs, Start turns on the agent and
 * starts the state controller through Init. Die only sends RpcDie; that call does the work of
 * dying on each receiving client and arms the timer that Update counts down. _isDead is set once
 * and never cleared, and it blocks later steering, a brain restart or a second death.
 */
#include "enemies/Zombie.h"

#include "enemies/EnemyPorts.h"
#include "enemies/ZombieAttackController.h"
#include "enemies/ZombieHitDetector.h"
#include "enemies/ZombieLookController.h"
#include "enemies/ZombieManager.h"
#include "enemies/ZombieMovementController.h"
#include "enemies/ZombieStateController.h"
#include "enemies/ZombieStates.h"
#include "engine/App.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/net/RoomService.h"
#include "engine/physics/Collider.h"
#include "player/AnimatorController.h"
#include "player/Health.h"
#include "player/RagdollController.h"

namespace doz {

// Fills the slot on first use. A failed lookup is not remembered, so a component added later is
// still found.
template <class T>
T* Zombie::Cached(Ref<T>& slot) {
  if (!slot) slot = GetComponent<T>();
  return slot.Get();
}

RagdollController* Zombie::Ragdoll() {
  if (!_ragdoll) _ragdoll = GetComponentInChildren<RagdollController>(true);
  return _ragdoll.Get();
}
AnimatorController* Zombie::Anim() { return Cached(_anim); }
ZombieLookController* Zombie::LookController() { return Cached(_look); }
ZombieMovementController* Zombie::MovementController() { return Cached(_movement); }
ZombieAttackController* Zombie::AttackController() { return Cached(_attack); }
ZombieStateController* Zombie::StateController() { return Cached(_state); }
Health* Zombie::HealthComponent() { return Cached(_health); }
net::ReplicatedView* Zombie::View() { return Cached(_view); }

bool Zombie::IsBrainHere() const {
  net::RoomService* s = net::RoomService::Find(app());
  return !s || s->CountsAsMaster();
}

void Zombie::Awake() {
  RegisterCalls();
  if (RagdollController* r = Ragdoll()) r->EnableRagdoll(false);
  if (ZombieManager* manager = app().GetInstance<ZombieManager>()) manager->RegisterZombie(*this);
}

// Awake may come before there is a view, so Start calls this again; the flag keeps the handler
// from being added twice.
void Zombie::RegisterCalls() {
  net::ReplicatedView* view = View();
  if (_callsRegistered || !view) return;
  _callsRegistered = true;
  // The zombie's brain runs on the master.
  view->On<>("RpcDie", net::SenderRule::Controller(), [this] { RpcDie(); });
}

void Zombie::OnNetworkInstantiate(const net::InstantiateInfo& info) {
  if (ZombieManager* manager = app().GetInstance<ZombieManager>()) manager->RegisterZombie(*this);
  // The data must be exactly two ints, room then spawn index; any other size or type leaves both
  // pointers null.
  const int32_t* room = info.data.size() == 2 ? info.data[0].As<int32_t>() : nullptr;
  const int32_t* index = info.data.size() == 2 ? info.data[1].As<int32_t>() : nullptr;
  if (!room || !index) {
    app().Log().Error("Zombie {} arrived without its room and spawn point (two ints); it stays where it was made",
                      View() ? View()->Id() : kNoView);
    return;
  }
  IZombieSpawnPoints* points = EnemyPorts::SpawnPoints(app());
  if (!points) return;
  Transform* point = points->GetZombieSpawnPoint(*room, *index);
  if (!point) {
    app().Log().Error("Zombie {}: room {} has no zombie spawn point {}", View() ? View()->Id() : kNoView, *room,
                      *index);
    return;
  }
  transform().SetParent(point, true);
}

void Zombie::Start() {
  RegisterCalls();
  if (net::RoomService* s = net::RoomService::Find(app()))
    _masterSwitch = s->masterSwitched.Subscribe([this](PlayerId) { OnMasterClientSwitched(); });
  // Steering is settled before Init, because the movement controller's MoveTo and Stop ignore a
  // disabled agent.
  SetSteering(IsBrainHere());
  if (IsBrainHere()) Init();
}

void Zombie::SetSteering(bool on) {
  if (_isDead) return;
  if (NavMeshAgent* agent = GetComponent<NavMeshAgent>()) {
    if (on && !agent->enabled()) {
      agent->SetEnabled(true);
      // The stream moved this copy while its agent was off, so the agent has to take up the
      // current position before it steers.
      agent->Warp(transform().position());
    } else if (!on) {
      agent->SetEnabled(false);
    }
  }
}

void Zombie::OnMasterClientSwitched() {
  net::RoomService* s = net::RoomService::Find(app());
  if (!s || !s->Client().IsMaster()) return;
  SetSteering(true);
  Init();
}

void Zombie::Init() {
  // A body waiting for removal has no brain left to start.
  if (_isDead) return;
  ZombieStateController* states = StateController();
  if (!states) return;
  states->SwitchState<ZombieIdle>();
  // If the brain is already running, AddSubState returns the live detector, so repeating Init
  // resets the main state to idle without doubling hit reactions.
  states->AddSubState<ZombieHitDetector>();
}

void Zombie::Die() {
  if (net::ReplicatedView* v = View()) v->Command("RpcDie", net::RpcTarget::All);
}

void Zombie::RpcDie() {
  // A repeated call would report the death twice and restart the removal timer.
  if (_isDead) return;
  _isDead = true;
  EnemyPorts::Roster(app()).OnZombieDeathSeen();
  // Animator and agent go off before the ragdoll comes on, so that neither keeps driving the body
  // against the physics.
  if (AnimatorController* anim = Anim()) anim->Disable();
  if (ZombieMovementController* m = MovementController()) m->DisableNavigation();
  if (RagdollController* r = Ragdoll()) {
    r->EnableRagdoll(true);
    // Pushed from a metre in front, the body falls backwards.
    r->AddForce(transform().position() + transform().forward(), DeathForce);
  }
  if (Collider* c = _collider.Get()) c->SetEnabled(false);
  _destroyTimer = _tuning.deathDestroyDelay;
  _isWaitDestroy = true;
  if (ZombieManager* manager = app().GetInstance<ZombieManager>()) manager->RemoveZombie(*this);
}

void Zombie::Update() {
  if (!_isWaitDestroy) return;
  _destroyTimer -= app().Time().deltaTime();
  if (_destroyTimer > 0) return;
  // Cleared before the ownership check, so each client acts on the expired timer once; those that
  // don't own the view leave the removal to the owner.
  _isWaitDestroy = false;
  net::ReplicatedView* view = View();
  net::RoomService* s = net::RoomService::Find(app());
  if (!view || !view->IsMine()) return;
  if (s && s->InRoom())
    s->Destroy(gameObject());
  else
    app().Destroy(gameObject());
}

void Zombie::OnDestroy() {
  _masterSwitch = {};
  // Covers a zombie destroyed without dying first; after RpcDie it has already been removed.
  if (ZombieManager* manager = app().GetInstance<ZombieManager>()) manager->RemoveZombie(*this);
}

}  // namespace doz
