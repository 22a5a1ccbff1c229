/*
 * Counts down a randomised pause and then draws whether to play a groan, until the zombie's death
 * event switches it off.
 */
#include "enemies/ZombieAmbientSound.h"

#include "enemies/Zombie.h"
#include "engine/App.h"
#include "player/Health.h"
#include "services/SoundAction.h"

namespace doz {

Zombie* ZombieAmbientSound::Main() {
  if (!_main) _main = GetComponent<Zombie>();
  return _main.Get();
}

void ZombieAmbientSound::Start() {
  if (Zombie* z = Main())
    if (Health* h = z->HealthComponent()) _death = h->DeathEvent.Subscribe([this](int32_t) { _isActive = false; });
  // The factor spreads zombies apart: an ambientDelay of 10 gives pauses between 5 and 15 seconds.
  _timer = _tuning.ambientDelay * app().Random().Range(0.5f, 1.5f);
  _isActive = true;
}

void ZombieAmbientSound::Update() {
  if (!_isActive) return;
  _timer -= app().Time().deltaTime();
  if (_timer > 0) return;
  // Restarted before the draw, so a failed draw also costs a full pause.
  _timer = _tuning.ambientDelay * app().Random().Range(0.5f, 1.5f);
  if (app().Random().Range(0.0f, 1.0f) <= _tuning.ambientPlayChance)
    if (SoundAction* s = _ambientSound.Get()) s->Play();
}

void ZombieAmbientSound::OnDestroy() { _death = {}; }

}  // namespace doz
