/*
 * Decides whether one prey is visible, running the cheap distance and angle tests before the
 * raycast.
 */
#include "enemies/ZombieLookController.h"

#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "player/Prey.h"

namespace doz {

bool ZombieLookController::CheckPreyVisible(Prey& prey, float& distance) {
  Vec3 toPrey = prey.GetPosition() - transform().position();
  distance = glm::length(toPrey);
  // With a blind distance of zero or more, this also catches a distance of 0 before the division
  // below.
  if (distance <= _tuning.blindDetectionDistance) return true;
  // A viewAngle of 60 gives a limit of 1 - 60/90 = 0.33, which accepts prey up to about 70 degrees
  // either side of forward.
  if (glm::dot(transform().forward(), toPrey / distance) < DotLimit()) return false;
  Collider* vision = prey.VisionCollider();
  return vision && RaycastPreyCollider(*vision);
}

}  // namespace doz
