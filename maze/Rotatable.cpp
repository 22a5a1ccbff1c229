/*
 * Turns an object to an angle measured from its starting rotation, at once or over several frames.
 * Rotate works out the target from the base stored in Awake and starts Turn, which re-syncs the
 * child colliders after each step. _routine holds the running turn's id, 0 when there is none.
 */
#include "maze/Rotatable.h"

#include <utility>

#include "common/Types.h"
#include "engine/App.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"

namespace doz {

void Rotatable::Awake() { _defaultRotation = transform().localRotation(); }

void Rotatable::Rotate(float angle, float time) {
  if (_routine) StopRoutine(std::exchange(_routine, 0));
  Vec3 axis(static_cast<float>(_rotationAxis[0]), static_cast<float>(_rotationAxis[1]),
            static_cast<float>(_rotationAxis[2]));
  // A zero axis cannot be normalized.
  if (glm::length(axis) < Mathf::Epsilon) axis = Mathf::Up;
  Quat end = _defaultRotation * Rotation::AngleAxis(_clockwise ? angle : -angle, glm::normalize(axis));
  Quat start = transform().localRotation();
  if (time <= 0 || !isActiveAndEnabled()) {
    transform().SetLocalRotation(end);
    SyncCollidersInChildren(gameObject());
    return;
  }
  _routine = StartRoutine(Turn(start, end, time));
}

Routine Rotatable::Turn(Quat start, Quat end, float time) {
  for (float remaining = time; remaining > 0;) {
    co_await EndOfFrame();
    // With time 2 and 0.5 left, the leaf is at 0.75 of the way.
    transform().SetLocalRotation(Rotation::Slerp(start, end, 1 - remaining / time));
    // A turning leaf is a static box: it blocks only where it was last synced.
    SyncCollidersInChildren(gameObject());
    remaining -= app().Time().deltaTime();
  }
  // The loop stops short of a factor of 1, so the exact end is set here.
  transform().SetLocalRotation(end);
  SyncCollidersInChildren(gameObject());
  _routine = 0;
}

}  // namespace doz
