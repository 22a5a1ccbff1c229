/*
 * Start sets the attack volume's damage and subscribes to its hits, and OnHit answers a hit with a
 * sound and, for a player, a "Death" analytics event.
 */
#include "maze/HitTrigger.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "player/AttackTrigger.h"
#include "player/Health.h"
#include "services/AnalyticManager.h"
#include "services/SoundAction.h"

namespace doz {

void HitTrigger::Start() {
  AttackTrigger* trigger = _trigger.Get();
  if (!trigger) {
    app().Log().Error("Spinner {} has no attack volume", gameObject().name());
    return;
  }
  trigger->Init(Damage);
  _subscriptions.push_back(trigger->HitEvent.Subscribe([this](Health& victim) { OnHit(victim); }));
}

// The handler captures this, so the subscription must not outlive the component.
void HitTrigger::OnDestroy() { _subscriptions.clear(); }

void HitTrigger::OnHit(Health& victim) {
  if (SoundAction* s = _hitSound.Get()) s->Play();
  if (victim.gameObject().CompareTag("Player")) {
    // Instance() takes no app, so this object's app is made current before the lookup.
    App::CurrentScope scope(app());
    if (AnalyticManager* analytics = AnalyticManager::Instance())
      analytics->ReportEvent("Death", "source", AnalyticValue(std::string("Spinner")));
  }
}

}  // namespace doz
