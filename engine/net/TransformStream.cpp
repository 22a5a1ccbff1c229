/*
 * Sends a pose as seven floats through the object's ReplicatedView and eases copies toward the
 * last pose accepted. Awake registers the writer and reader; the reader checks the numbers, asks
 * Acceptable, then stores the target that Update follows. Malformed data makes the reader return
 * false, while a refused pose returns true and leaves the target alone.
 */
#include "engine/net/TransformStream.h"

#include <cmath>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/CallBounds.h"
#include "engine/net/ReplicatedView.h"

namespace doz::net {

void TransformStream::Awake() {
  auto* view = GetComponent<ReplicatedView>();
  if (!view) view = &gameObject().AddComponent<ReplicatedView>();
  view->AddStream(
      [this](rooms::ByteWriter& w) {
        Vec3 p = transform().position();
        Quat q = transform().rotation();
        for (float f : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) w.F32(f);
      },
      [this](rooms::ByteReader& r) {
        float f[7];
        for (float& x : f) x = r.F32();
        if (!r.Ok()) return false;
        // A NaN would pass the length test below, since comparing it with anything gives false.
        for (float x : f)
          if (!std::isfinite(x)) return false;
        Quat q(f[3], f[4], f[5], f[6]);
        if (glm::length(q) < 1e-6f) return false;
        // A pose out of bounds reads, but the copy keeps its last good one.
        if (!Acceptable(Vec3(f[0], f[1], f[2]))) return true;
        _targetPosition = Vec3(f[0], f[1], f[2]);
        _targetRotation = glm::normalize(q);
        // The first pose has nothing to ease from, so it is applied at once; this test must run
        // before _hasTarget is set.
        if (!_hasTarget || glm::distance(_targetPosition, transform().position()) > teleportDistance)
          transform().SetPositionAndRotation(_targetPosition, _targetRotation);
        _hasTarget = true;
        return true;
      });
}

bool TransformStream::Acceptable(Vec3 position) {
  auto* view = GetComponent<ReplicatedView>();
  ViewId id = view ? view->Id() : kNoView;
  CallBounds& bounds = CallBounds::Of(app());
  if (Result<void> in = bounds.Position("the pose", position); !in) {
    app().Log().Warning("State of view {} ({}) held at its last good pose: {}", id, gameObject().name(), in.Error());
    return false;
  }
  double now = app().Time().unscaledTimeAsDouble();
  if (maxSpeed > 0 && _hasTarget) {
    Vec3 step = position - transform().position();
    step.y = 0;
    float seconds = static_cast<float>(now - _goodAt);
    // With maxSpeed 4, tolerance 1.5, slack 0.5 and 0.1 s since the last good pose, 4 * 1.5 * 0.1
    // + 0.5 allows 1.1 m.
    float allowed = maxSpeed * bounds.Get("poseSpeedTolerance") * seconds + bounds.Get("poseSlack");
    if (glm::length(step) > allowed) {
      app().Log().Warning(
          "State of view {} ({}) held at its last good pose: it moved {:.1f} m in {:.2f} s, over {} m/s times {} "
          "\"poseSpeedTolerance\" plus \"poseSlack\" ({} m allowed)",
          id, gameObject().name(), glm::length(step), seconds, maxSpeed, CallBounds::kFile, allowed);
      return false;
    }
  }
  // Refused poses leave this time unchanged, so the allowance keeps growing until a pose fits
  // again.
  _goodAt = now;
  return true;
}

void TransformStream::Update() {
  auto* view = GetComponent<ReplicatedView>();
  if (!_hasTarget || !view || view->IsMine()) return;
  // At 60 frames a second the default rate gives 12 / 60 = 0.2 of the remaining gap per frame; the
  // cap stops a long frame from overshooting.
  float t = std::min(1.0f, lerpRate * app().Time().deltaTime());
  transform().SetPosition(glm::mix(transform().position(), _targetPosition, t));
  transform().SetRotation(glm::slerp(transform().rotation(), _targetRotation, t));
}

}  // namespace doz::net
