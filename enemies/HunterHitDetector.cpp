/*
 * Connects the monster's health events to its display and area trigger. Start finds the body on
 * the same object and subscribes to its Health; from then on hits and death arrive as events.
 * Without a body nothing is subscribed, and without a Health the bar is just set to full.
 */
#include "enemies/HunterHitDetector.h"

#include "enemies/EnemyPorts.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/RoomService.h"
#include "player/Health.h"

namespace doz {

// IHunterBody is not a Component, so the body is found by casting each component in turn, and the
// first match wins. The raw pointer is trusted only while the Ref to the same component is alive;
// once that empties, the search runs again.
IHunterBody* HunterHitDetector::Main() {
  if (!_mainComponent) {
    _main = nullptr;
    for (auto& c : gameObject().components())
      if (auto* body = dynamic_cast<IHunterBody*>(c.get())) {
        _main = body;
        _mainComponent = c.get();
        break;
      }
  }
  return _mainComponent ? _main : nullptr;
}

void HunterHitDetector::Start() {
  IHunterBody* main = Main();
  if (!main) return;
  if (Health* h = main->HealthComponent()) {
    _subscriptions.push_back(h->HealthChangedEvent.Subscribe(
        [this](int32_t source, float health, float delta) { OnGetHit(source, health, delta); }));
    _subscriptions.push_back(h->DeathEvent.Subscribe([this](int32_t attacker) { OnDeath(attacker); }));
  }
  main->SetHealthBar(1.0f);
}

void HunterHitDetector::OnDestroy() { _subscriptions.clear(); }

void HunterHitDetector::OnGetHit(int32_t sourceId, float health, float) {
  IHunterBody* main = Main();
  if (!main) return;
  net::RoomService* s = net::RoomService::Find(app());
  bool master = !s || s->CountsAsMaster();
  if (master) {
    bool isPlayer = s && s->InRoom() && s->Client().FindPlayer(sourceId);
    if (!isPlayer) return;
    EnemyPorts::Roster(app()).OnMasterDovedozozHit(sourceId);
  }
  Health* h = main->HealthComponent();
  // A missing Health or a maximum of 0 empties the bar instead of dividing by zero; 150 of 300
  // gives 0.5.
  main->SetHealthBar(h && h->MaxHp() > 0 ? health / h->MaxHp() : 0.0f);
}

void HunterHitDetector::OnDeath(int32_t) {
  IHunterBody* main = Main();
  if (!main) return;
  main->EnableHunterAreaTrigger(false);
  main->HideHealthBar();
}

}  // namespace doz
