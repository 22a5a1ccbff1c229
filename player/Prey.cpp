/*
 * Answers enemies' questions about this character by asking its PlayerController, looked up on
 * first use and then kept, and passes hits on to Health.
 */
#include "player/Prey.h"

#include "engine/GameObject.h"
#include "player/Health.h"
#include "player/PlayerController.h"

namespace doz {

PlayerController* Prey::Player() {
  if (!_controller) _controller = GetComponent<PlayerController>();
  return _controller.Get();
}

// A missing controller also counts as unavailable.
bool Prey::IsUnavailable() {
  PlayerController* p = Player();
  return !p || p->IsDead() || p->IsMarked() || p->IsPrisoner();
}

Vec3 Prey::GetPosition() {
  PlayerController* p = Player();
  return p ? p->Position() : transform().position();
}

void Prey::OnHitByDovedozoz(float damage, PlayerId dovedozozPlayerId) {
  if (Health* h = GetComponent<Health>()) h->CmdDamage(damage, dovedozozPlayerId);
}

}  // namespace doz
