/*
 * Finds the nearest human in sight: the roster is narrowed by distance, the subclass's
 * CheckPreyVisible judges each one left, and the closest that passes is kept. A success updates
 * LastPrey and LastSeenPreyPosition together; a failure leaves both as they were, so they can be
 * older than the last look.
 */
#include "enemies/PreyLookController.h"

#include <glm/geometric.hpp>

#include "enemies/EnemyPorts.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "player/Prey.h"

namespace doz {

bool RaycastToCollider(Vec3 origin, Collider& target, uint32_t mask, float length) {
  Vec3 d = target.WorldCenter() - origin;
  float len = glm::length(d);
  // An origin practically at the centre counts as seen, since dividing by such a length gives no
  // usable direction.
  if (len < 1e-5f) return true;
  RaycastHit hit;
  if (!PhysicsWorld::Of(target.app()).Raycast(origin, d / len, &hit, length, mask, QueryTriggerInteraction::Ignore))
    return false;
  return hit.collider == &target;
}

std::vector<Prey*> PreyLookController::GetPreyInRange(Vec3 position, float radius) {
  const std::vector<Prey*>& all = EnemyPorts::Roster(app()).GetPreyList();
  std::vector<Prey*> out;
  // Comparing squares avoids a root per human, and the edge is in range: with radius 5, a distance
  // of 5 gives 25 <= 25.
  float r2 = radius * radius;
  for (Prey* p : all) {
    if (!p || p->IsUnavailable()) continue;
    Vec3 d = p->GetPosition() - position;
    if (glm::dot(d, d) <= r2) out.push_back(p);
  }
  return out;
}

bool PreyLookController::IsAnyPreyVisible() {
  Prey* nearest = nullptr;
  float best = 0;
  for (Prey* p : GetPreyInRange(transform().position(), _detectionDistance)) {
    float d = 0;
    if (CheckPreyVisible(*p, d) && (!nearest || d < best)) {
      nearest = p;
      best = d;
    }
  }
  if (!nearest) return false;
  // The nearest human seen: the hunter's rage turns toward him and his client
  // hears the chase; the zombie chases him.
  LastPrey = nearest;
  LastSeenPreyPosition = nearest->GetPosition();
  return true;
}

bool PreyLookController::RaycastPreyCollider(Collider& targetCollider) {
  Transform* eye = _detectionRaycastOrigin.Get();
  return RaycastToCollider(eye ? eye->position() : transform().position(), targetCollider, _raycastMask,
                           SightRayLength);
}

}  // namespace doz
