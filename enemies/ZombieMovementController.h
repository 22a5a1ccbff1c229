#pragma once
// Moves the zombie over the nav-mesh with its agent: running after a human,
// walking back to its post, stopping.
#include "common/Types.h"
#include "enemies/EnemyTuning.h"
#include "engine/Component.h"
#include "engine/Mathf.h"

namespace doz {

class NavMeshAgent;

class ZombieMovementController : public Component {
 public:
  // The zombie's tuning (config/enemies): its walk and run speeds.
  const ZombieTuning& Tuning() const { return _tuning; }
  void SetTuning(ZombieTuning tuning) { _tuning = std::move(tuning); }
  // How far from the nav-mesh a destination may lie and still be reached (a
  // human hugging a wall stands off the mesh's edge).
  float _destinationSearchDistance = 1;

  NavMeshAgent* Agent();
  Vec3 StartPosition() const { return _startPosition; }

  void MoveTo(Vec3 destination);
  void MoveToPrey(Vec3 destination);
  void ReturnToRoom();
  void Stop();
  void DisableNavigation();
  void RotateTo(Vec3 target);
  bool IsTargetReached(Vec3 target, float maxDistance) const;
  bool IsCurrentMovePointReached();
  // Within maxDistance of its post on the ground plane: the agent walks on the
  // nav-mesh, which lies up to a voxel above the floor the post stands on.
  bool IsBackAtPost(float maxDistance) const;

  void Awake() override;

 private:
  ZombieTuning _tuning;
  Ref<NavMeshAgent> _agent;
  Vec3 _startPosition{0};
};

}  // namespace doz
