#pragma once
// A timed turn of an object about one axis, measured from the rotation it had
// when created, so repeated turns by the same angle do not add up (door leaves).
#include <cstdint>

#include "engine/Component.h"
#include "engine/Mathf.h"
#include "engine/Routine.h"

namespace doz {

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
  Quat _defaultRotation{1, 0, 0, 0};
  RoutineId _routine = 0;
};

}  // namespace doz
