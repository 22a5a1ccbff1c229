#pragma once
// The hunter's vision: which humans are in range and which of them it can
// see. It sees all around; a human is seen when the sight ray from the eye
// point reaches that human's vision collider before anything else. The
// Dozivaduv's ghost and visibility rules ask the same questions.
#include <cstdint>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"

namespace doz {

class Collider;
class Prey;

class HunterLookController : public Component {
 public:
  static constexpr float SightRayLength = 66;

  // Configuration.
  Ref<Transform> _detectionRaycastOrigin;
  uint32_t _raycastMask = 0;
  float _detectionDistance = 20;

  // The nearest human the last look saw, and where.
  Vec3 LastSeenPreyPosition{0};
  Ref<Prey> LastPrey;

  std::vector<Prey*> GetPreyInRange(Vec3 position, float radius);
  bool IsAnyPreyInRange(float range);
  // Any human in sight; the nearest one seen becomes LastPrey.
  bool IsAnyPreyVisible();
  bool CheckPreyVisible(Prey& prey, float& distance);
  bool RaycastPreyCollider(Collider& targetCollider);
};

// The sight ray shared by the hunter and the zombie: from origin toward the
// collider's centre, first hit must be that collider. Trigger volumes (reach
// spheres, damage windows, aim targets) never block sight.
bool RaycastToCollider(Vec3 origin, Collider& target, uint32_t mask, float length);

}  // namespace doz
