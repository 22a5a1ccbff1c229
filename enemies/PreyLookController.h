#pragma once
// What the hunter's and the zombie's sight share: the humans of the roster in
// detection range, the sight ray from the eye point, and the look that keeps
// the nearest human seen. Each kind says what "visible" means for it
// (CheckPreyVisible: the hunter sees all around, the zombie in a cone).
#include <cstdint>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"

namespace doz {

class Collider;
class Prey;

class PreyLookController : public Component {
 public:
  static constexpr float SightRayLength = 66;

  // Configuration.
  Ref<Transform> _detectionRaycastOrigin;
  uint32_t _raycastMask = 0;
  float DetectionDistance() const { return _detectionDistance; }
  void SetDetectionDistance(float distance) { _detectionDistance = distance; }

  // The nearest human the last look saw, and where.
  Vec3 LastSeenPreyPosition{0};
  Ref<Prey> LastPrey;

  // The available humans within radius of a position, in roster order.
  std::vector<Prey*> GetPreyInRange(Vec3 position, float radius);
  // Any human in detection range in sight; the nearest one seen (equal
  // distances keep the earlier in the roster) becomes LastPrey.
  bool IsAnyPreyVisible();
  // The human is in sight; distance is set to how far it is either way.
  virtual bool CheckPreyVisible(Prey& prey, float& distance) = 0;
  // The sight ray from the eye point (the object without one) reaches the collider first.
  bool RaycastPreyCollider(Collider& targetCollider);

 protected:
  explicit PreyLookController(float detectionDistance) : _detectionDistance(detectionDistance) {}

 private:
  float _detectionDistance;
};

// The sight ray: from origin toward the collider's centre, first hit must be
// that collider. Trigger volumes (reach spheres, damage windows, aim targets)
// never block sight.
bool RaycastToCollider(Vec3 origin, Collider& target, uint32_t mask, float length);

}  // namespace doz
