#pragma once
// A timed turn of an object about one axis, measured from the rotation it had
// when created, so repeated turns by the same angle do not add up (door leaves).
// While it turns its solid colliders stand aside: a swinging leaf would sweep
// whoever stands in its way into the corner behind it, narrower than a person,
// where nobody gets out. Once it stands, one it overlaps is pushed out to the
// side he stood on.
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Mathf.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace doz {

class Collider;

class Rotatable : public Component {
 public:
  bool _clockwise = true;
  int32_t _rotationAxis[3] = {0, 1, 0};

  void Awake() override;
  // Stops a running turn and turns to the default rotation plus `angle` degrees over `time` seconds.
  void Rotate(float angle, float time);
  Quat DefaultRotation() const { return _defaultRotation; }
  bool IsTurning() const { return _routine != 0; }

 private:
  Routine Turn(Quat start, Quat end, float time);
  void StandAside(bool aside);
  Quat _defaultRotation{1, 0, 0, 0};
  RoutineId _routine = 0;
  std::vector<Ref<Collider>> _standingAside;
};

}  // namespace doz
