/*
 * Start hands the kill damage to the attack volume and listens to its HitEvent; each hit then
 * plays the sound, can set the victim's body moving and, for a victim tagged Player, reports the
 * death.
 */
#include "maze/SpikesHitCollider.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "player/AttackTrigger.h"
#include "player/Health.h"
#include "services/AnalyticManager.h"
#include "services/SoundAction.h"

namespace doz {

void SpikesHitCollider::Start() {
  AttackTrigger* trigger = _trigger.Get();
  // Without a volume there is no event to listen to, so OnHit is not called.
  if (!trigger) {
    app().Log().Error("Spikes {} have no attack volume", gameObject().name());
    return;
  }
  trigger->Init(Damage);
  _subscriptions.push_back(trigger->HitEvent.Subscribe([this](Health& victim) { OnHit(victim); }));
}

void SpikesHitCollider::OnDestroy() { _subscriptions.clear(); }

void SpikesHitCollider::OnHit(Health& victim) {
  if (SoundAction* s = _hitSound.Get()) s->Play();
  if (isAddForce)
    if (auto* body = victim.gameObject().GetComponentInChildren<Rigidbody>(true))
      body->SetVelocity(_tuning.spikesForce);
  if (victim.gameObject().CompareTag("Player")) {
    App::CurrentScope scope(app());
    if (AnalyticManager* analytics = AnalyticManager::Instance())
      analytics->ReportEvent("Death", "source", AnalyticValue(std::string("Spikes")));
  }
}

}  // namespace doz
