/*
 * Moves the resting head along two curves, turns it away from its neck and stretches the spring
 * between two points. Each frame Advance counts a period down, places the head relative to the
 * period's start position and, at zero, flips the direction and starts the next period from where
 * the head stands. The rotation is set in LateUpdate, after Update has moved the head.
 */
#include "enemies/CurveSwingAnimation.h"

#include <glm/geometric.hpp>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/render/MeshRenderer.h"

namespace doz {

float SwingCurve::Evaluate(float t) const {
  if (_keys.empty()) return 0;
  if (t <= _keys.front().first) return _keys.front().second;
  if (t >= _keys.back().first) return _keys.back().second;
  // The keys must be in ascending t. With keys (0, 0) and (0.5, 1), t = 0.125 gives u = 0.25,
  // eased to 0.0625 * 2.5 = 0.156, so the value is 0.156.
  for (size_t i = 1; i < _keys.size(); ++i) {
    auto [t1, v1] = _keys[i];
    if (t > t1) continue;
    auto [t0, v0] = _keys[i - 1];
    // Here t0 < t <= t1, because earlier keys were passed, so two keys with the same t cannot
    // cause a division by zero.
    float u = (t - t0) / (t1 - t0);
    u = u * u * (3 - 2 * u);
    return v0 + (v1 - v0) * u;
  }
  return _keys.back().second;
}

void CurveSwingAnimation::SetTuning(const HeadTuning& tuning) {
  _horizontalCurve = SwingCurve(tuning.horizontalCurve);
  _verticalCurve = SwingCurve(tuning.verticalCurve);
  _swingPeriod = tuning.swingPeriod;
  _swingAxis = tuning.swingAxis;
}

void CurveSwingAnimation::Start() {
  if (_started) return;
  _started = true;
  _originalPosition = _startPosition = transform().localPosition();
  _timer = _swingPeriod;
}

void CurveSwingAnimation::Update() { Advance(app().Time().deltaTime()); }

void CurveSwingAnimation::Advance(float dt) {
  // Start runs its body once; calling it here makes sure the rest position is recorded before the
  // first movement, whoever calls Advance or Reset first.
  Start();
  _timer -= dt;
  Animate();
  if (_timer <= 0) SwitchDirection();
}

void CurveSwingAnimation::Animate() {
  // Clamping makes the last frame land exactly on t = 1, so SwitchDirection takes over the curves'
  // end values and not a point beyond them.
  if (_timer < 0) _timer = 0;
  float t = _swingPeriod > 0 ? 1 - _timer / _swingPeriod : 1.0f;
  float h = _horizontalCurve.Evaluate(t);
  float v = _verticalCurve.Evaluate(t);
  // Only the horizontal part is mirrored. With the default head tuning and 0.9 of 1.2 s left, t =
  // 0.25, h = 0.5 and v = 1: the offset is (0.06, 0.08, 0), or (-0.06, 0.08, 0) when forward.
  float s = _forward ? -h : h;
  transform().SetLocalPosition(_startPosition + Vec3(_swingAxis.x * s, _swingAxis.y * v, _swingAxis.z * s));
}

void CurveSwingAnimation::SwitchDirection() {
  _forward = !_forward;
  _startPosition = transform().localPosition();
  _timer = _swingPeriod;
}

void CurveSwingAnimation::Reset() {
  Start();
  _forward = false;
  transform().SetLocalPosition(_originalPosition);
  _startPosition = _originalPosition;
  _timer = _swingPeriod;
}

void DirectRotation::LateUpdate() {
  Transform* origin = _origin.Get();
  if (!origin) return;
  Vec3 up = transform().position() - origin->position();
  float len = glm::length(up);
  // With the head on its origin there is no direction to normalize, so the last rotation stays.
  if (len < 1e-5f) return;
  up /= len;
  Vec3 forward = origin->forward();
  // Forward along the spring cannot be kept: fall back to the origin's up as the look.
  if (std::abs(glm::dot(forward, up)) > 0.999f) forward = origin->up();
  transform().SetRotation(Rotation::LookRotation(forward, up));
}

void SpringLine::SetPositions(Vec3 from, Vec3 to) {
  _from = from;
  _to = to;
  Vec3 d = to - from;
  float len = glm::length(d);
  transform().SetPosition((from + to) * 0.5f);
  if (len > 1e-4f) transform().SetRotation(Rotation::FromToRotation(Mathf::Up, d / len));
  if (MeshRenderer* r = GetComponent<MeshRenderer>()) {
    Vec3 s = r->size();
    // The mesh's length runs along its local Y, which the rotation above turned onto the line; the
    // thickness in x and z is kept.
    r->SetSize(Vec3(s.x, len, s.z));
  }
}

}  // namespace doz
