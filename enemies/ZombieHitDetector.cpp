/*
 * Turns the zombie's health events into main-state switches. Starting subscribes to both events; a
 * health change leads to ZombieDamaged, a death to ZombieDie and then to crediting the kill.
 * Entering ZombieDie ends this very sub-state, so both handlers check IsEnded first, and the death
 * handler reads what it needs from the zombie before it switches.
 */
#include "enemies/ZombieHitDetector.h"

#include "enemies/EnemyPorts.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieLookController.h"
#include "enemies/ZombieStateController.h"
#include "enemies/ZombieStates.h"
#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/physics/Collider.h"
#include "player/Health.h"
#include "player/PlayerController.h"
#include "player/Prey.h"

namespace doz {

void ZombieHitDetector::OnStart(ZombieStateController& controller) {
  ZombieState::OnStart(controller);
  Zombie* z = Main();
  Health* h = z ? z->HealthComponent() : nullptr;
  if (!h) return;
  _subscriptions.push_back(h->HealthChangedEvent.Subscribe(
      [this](int32_t source, float health, float delta) { OnGetHit(source, health, delta); }));
  _subscriptions.push_back(h->DeathEvent.Subscribe([this](int32_t attacker) { OnDeath(attacker); }));
}

void ZombieHitDetector::OnEnd() {
  _subscriptions.clear();
  ZombieState::OnEnd();
}

void ZombieHitDetector::OnGetHit(int32_t, float, float) {
  if (IsEnded()) return;
  SwitchState<ZombieDamaged>();
}

void ZombieHitDetector::OnDeath(int32_t attackerId) {
  if (IsEnded()) return;
  Zombie* z = Main();
  // Ending the brain removes this detector; what it needs for the credit is read first.
  Prey* lastPrey = nullptr;
  if (z)
    if (ZombieLookController* look = z->LookController()) lastPrey = look->LastPrey.Get();
  App& a = app();
  SwitchState<ZombieDie>();
  net::RoomService* s = net::RoomService::Find(a);
  // The attacker is credited as he stands when his id belongs to a player in the current room.
  // Otherwise the owner of the last prey seen gets the kill, and without such a prey the raw id is
  // passed on.
  bool isPlayer = s && s->InRoom() && s->Client().FindPlayer(attackerId);
  PlayerId credit = attackerId;
  if (!isPlayer && lastPrey)
    if (PlayerController* pc = lastPrey->Player()) credit = pc->OwnerId();
  EnemyPorts::Roster(a).OnMasterZombieKilled(credit);
}

}  // namespace doz
