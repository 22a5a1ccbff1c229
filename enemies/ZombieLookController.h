#pragma once
// The zombie's sight: a view cone in front of it, a blind radius within which
// it notices a human without looking, and a sight ray that walls stop. It
// remembers the nearest human it saw and where.
#include <cstdint>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"

namespace doz {

class Collider;
class Prey;

class ZombieLookController : public Component {
 public:
  static constexpr float SightRayLength = 66;

  // Configuration.
  Ref<Transform> _detectionRaycastOrigin;
  uint32_t _raycastMask = 0;
  float _viewAngle = 60;
  float _detectionDistance = 12;
  float _blindDetectionDistance = 2;

  Vec3 LastSeenPreyPosition{0};
  Ref<Prey> LastPrey;

  // 1 - viewAngle / 90: the least dot product of forward and the way to a human seen.
  float DotLimit() const { return 1 - _viewAngle / 90; }

  bool IsAnyPreyVisible();
  bool CheckPreyVisible(Prey& prey, float& distance);
  std::vector<Prey*> GetPreyInRange(Vec3 position, float radius);
  bool RaycastPreyCollider(Collider& targetCollider);
};

}  // namespace doz
