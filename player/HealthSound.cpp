#include "player/HealthSound.h"

#include "engine/GameObject.h"
#include "player/Health.h"
#include "services/SoundAction.h"

namespace doz {

void HealthSound::Start() {
  _health = GetComponent<Health>();
  Health* health = _health.Get();
  if (!health) return;
  _changed = health->HealthChangedEvent.Subscribe([this](int32_t, float hp, float) {
    // The killing blow sounds as death, not as a hit.
    if (hp <= 0 && _deathSound) return;
    if (SoundAction* s = _damageSound.Get()) s->Play();
  });
  _death = health->DeathEvent.Subscribe([this](int32_t) {
    if (SoundAction* s = _deathSound.Get()) s->Play();
  });
}

}  // namespace doz
