/*
 * Decides which prey the zombie sees by putting the roster's list through a chain of tests:
 * distance first, then view angle, then a physics ray. IsAnyPreyVisible runs the chain and stores
 * the nearest match in LastPrey and LastSeenPreyPosition. When nothing is seen both keep their old
 * values, which lets the states search the last known place.
 */
#include "enemies/ZombieLookController.h"

#include <glm/geometric.hpp>

#include "enemies/EnemyPorts.h"
#include "enemies/HunterLookController.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "player/Prey.h"

namespace doz {

std::vector<Prey*> ZombieLookController::GetPreyInRange(Vec3 position, float radius) {
  const std::vector<Prey*>& all = EnemyPorts::Roster(app()).GetPreyList();
  std::vector<Prey*> out;
  float r2 = radius * radius;
  for (Prey* p : all) {
    if (!p || p->IsUnavailable()) continue;
    Vec3 d = p->GetPosition() - position;
    if (glm::dot(d, d) <= r2) out.push_back(p);
  }
  return out;
}

bool ZombieLookController::CheckPreyVisible(Prey& prey, float& distance) {
  Vec3 toPrey = prey.GetPosition() - transform().position();
  distance = glm::length(toPrey);
  if (distance <= _blindDetectionDistance) return true;
  // Distances within the blind radius have returned already, so with a radius of 0 or more the
  // divisor is not zero. The default angle of 60 gives a limit of 1 - 60 / 90 = 0.33, about 70
  // degrees to either side of forward.
  if (glm::dot(transform().forward(), toPrey / distance) < DotLimit()) return false;
  Collider* vision = prey.VisionCollider();
  return vision && RaycastPreyCollider(*vision);
}

bool ZombieLookController::RaycastPreyCollider(Collider& targetCollider) {
  Transform* eye = _detectionRaycastOrigin.Get();
  return RaycastToCollider(eye ? eye->position() : transform().position(), targetCollider, _raycastMask,
                           SightRayLength);
}

bool ZombieLookController::IsAnyPreyVisible() {
  Prey* nearest = nullptr;
  float best = 0;
  for (Prey* p : GetPreyInRange(transform().position(), _detectionDistance)) {
    float d = 0;
    // Equal distances keep the earlier one in the list.
    if (CheckPreyVisible(*p, d) && (!nearest || d < best)) {
      nearest = p;
      best = d;
    }
  }
  if (!nearest) return false;
  LastPrey = nearest;
  LastSeenPreyPosition = nearest->GetPosition();
  return true;
}

}  // namespace doz
