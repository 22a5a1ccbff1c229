#pragma once
// The idle swing of the hunter's head: its local position sways along a
// configured axis, driven by a horizontal and a vertical curve over one
// period, turning back at the end of every period.
#include <utility>
#include <vector>

#include "common/Types.h"
#include "enemies/EnemyTuning.h"
#include "engine/Component.h"

namespace doz {

// A curve over 0..1 from keys (t, value), straight between keys and eased at
// each key so the swing turns smoothly.
class SwingCurve {
 public:
  SwingCurve() = default;
  explicit SwingCurve(std::vector<std::pair<float, float>> keys) : _keys(std::move(keys)) {}
  float Evaluate(float t) const;

 private:
  std::vector<std::pair<float, float>> _keys;
};

class CurveSwingAnimation : public Component {
 public:
  // The head's swing from its tuning (config/enemies): the two curves, the
  // period and the axis.
  void SetTuning(const HeadTuning& tuning);
  // The swing runs forward along the curves this period (it turns back at each end).
  bool Forward() const { return _forward; }

  void Start() override;
  void Update() override;
  void Reset();
  // One frame of dt (Update calls it with the frame time).
  void Advance(float dt);
  float Timer() const { return _timer; }

 private:
  void Animate();
  void SwitchDirection();

  SwingCurve _verticalCurve;
  SwingCurve _horizontalCurve;
  float _swingPeriod = HeadTuning{}.swingPeriod;
  Vec3 _swingAxis{0};
  bool _forward = false;
  float _timer = 0;
  Vec3 _originalPosition{0};
  Vec3 _startPosition{0};
  bool _started = false;
};

// Keeps the head upright along the spring: its up points away from the neck.
class DirectRotation : public Component {
 public:
  // Configuration.
  Ref<Transform> _origin;

  void LateUpdate() override;
};

// The drawn spring between the neck and the head: a thin cylinder stretched
// between two points.
class SpringLine : public Component {
 public:
  void SetPositions(Vec3 from, Vec3 to);
  Vec3 From() const { return _from; }
  Vec3 To() const { return _to; }

 private:
  Vec3 _from{0}, _to{0};
};

}  // namespace doz
