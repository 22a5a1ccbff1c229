/*
 * Measures range and sight from the hunter's own place.
 */
#include "enemies/HunterLookController.h"

#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "player/Prey.h"

namespace doz {

bool HunterLookController::IsAnyPreyInRange(float range) {
  return !GetPreyInRange(transform().position(), range).empty();
}

bool HunterLookController::CheckPreyVisible(Prey& prey, float& distance) {
  distance = glm::length(prey.GetPosition() - transform().position());
  Collider* vision = prey.VisionCollider();
  // A human without a vision collider counts as unseen; the detection range is not checked here.
  return vision && RaycastPreyCollider(*vision);
}

}  // namespace doz
