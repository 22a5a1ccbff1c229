#pragma once
// One release button of the cage panel, as state the display draws: it pops
// up for its show time, and a tap pulses it and its light and fills the
// panel's bar. Only the first tap since it showed keeps it up for one more
// full show time. When its time runs out it hides and the panel shows another.
#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Mathf.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "session/MatchTuning.h"

namespace doz {

class CagePanel;

class CageReleaseButton : public Component {
 public:
  // --- configuration ---
  // The release game's tuning (config/rules "cage"): a tap's pulse time and the
  // button's and light's pulse speeds.
  const CageTuning& Tuning() const { return _tuning; }
  void SetTuning(CageTuning tuning) { _tuning = tuning; }

  // --- what the display draws ---
  bool IsVisible() const { return _visible; }
  bool IsIdleAnimEnabled() const { return _idleAnim; }
  bool IsLightShown() const { return _lightShown; }
  bool IsTouched() const { return _isTouched; }
  Vec3 ButtonScale() const { return _buttonScale; }
  Vec3 LightScale() const { return _lightScale; }
  float TimeLeft() const { return _timer; }

  // Remembers the panel and the show time; hidden until shown.
  void Init(CagePanel& rootPanel, float showTime);
  void Show();
  void Hide();
  // The screen's tap.
  void OnClick();

  void Update() override;

 private:
  CageTuning _tuning;
  enum class Target { Button, Light };
  Routine Pulse(Target target, float time, float speed);
  Vec3& ScaleOf(Target target) { return target == Target::Button ? _buttonScale : _lightScale; }
  void StopPulses();

  Ref<CagePanel> _rootPanel;
  bool _visible = false;
  bool _idleAnim = false;
  bool _lightShown = false;
  bool _isTouched = false;
  float _showTime = 2;
  float _timer = 0;
  Vec3 _buttonScale{1};
  Vec3 _lightScale{1};
  RoutineId _tapAnimation = 0;
  RoutineId _lightImageAnimation = 0;
};

}  // namespace doz
