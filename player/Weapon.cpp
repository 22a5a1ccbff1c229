/*
 * Drives a melee weapon's swings: enabling it arms the trigger with the final damage and leaves it
 * disabled, then each swing opens the trigger for a short window and plays a random sound.
 */
#include "player/Weapon.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioSource.h"
#include "player/AttackTrigger.h"
#include "progression/BoostManager.h"

namespace doz {

void Weapon::Awake() { source = GetComponent<AudioSource>(); }

void Weapon::OnEnable() {
  AttackTrigger* trigger = attackTrigger.Get();
  if (!trigger) return;
  // Boosts belong to this client's profile, whoever runs the frame.
  App::CurrentScope scope(app());
  float damage = weaponData.damage;
  if (BoostManager::HasBoost(BoostType::Damage)) damage *= 1.3f;
  // A weapon damage of 10 becomes 13 under the boost.
  trigger->Init(damage);
  trigger->Disable();
}

void Weapon::EnableAtttackTrigger() {
  if (AttackTrigger* trigger = attackTrigger.Get()) trigger->Enable(AttackWindowSeconds);
}

void Weapon::PlayWhooshSound() {
  AudioSource* s = source.Get();
  // With no clips there is no index to draw.
  if (!s || wooshClips.empty()) return;
  s->SetClip(wooshClips[static_cast<size_t>(app().Random().Range(0, static_cast<int32_t>(wooshClips.size())))]);
  s->Play();
}

}  // namespace doz
