/*
 * Runs one release button through its show time and its taps. Show starts the countdown, Update
 * hands over to the panel when it reaches zero, and OnClick restarts two pulse routines before
 * passing the tap on. Init has to come first, since taps and timeouts reach the panel only through
 * the reference it stores.
 */
#include "maze/CageReleaseButton.h"

#include <utility>

#include "engine/App.h"
#include "maze/CagePanel.h"

namespace doz {

void CageReleaseButton::Init(CagePanel& rootPanel, float showTime) {
  _rootPanel = &rootPanel;
  _showTime = showTime;
  Hide();
}

void CageReleaseButton::Show() {
  _isTouched = false;
  _timer = _showTime;
  _visible = true;
  _idleAnim = true;
  _lightShown = false;
}

void CageReleaseButton::Hide() {
  StopPulses();
  _visible = false;
  _idleAnim = false;
  _lightShown = false;
  _buttonScale = _lightScale = Vec3(1);
}

void CageReleaseButton::Update() {
  if (!_visible) return;
  _timer -= app().Time().deltaTime();
  if (_timer > 0) return;
  // Hiding comes before the panel is told, because the panel may pick this same button again and a
  // later Hide() would undo that Show().
  Hide();
  if (CagePanel* panel = _rootPanel.Get()) panel->OnButtonHide();
}

void CageReleaseButton::OnClick() {
  if (!_visible) return;
  if (!_isTouched) {
    _timer = _showTime;
    _idleAnim = false;
    _lightShown = true;
    _isTouched = true;
  }
  // Puts both scales back to 1 first, so quick taps don't grow from a half-finished pulse.
  StopPulses();
  if (isActiveAndEnabled()) {
    _tapAnimation = StartRoutine(Pulse(Target::Button, _tuning.tapAnimTime, _tuning.buttonScaleSpeed));
    _lightImageAnimation = StartRoutine(Pulse(Target::Light, _tuning.tapAnimTime, _tuning.lightScaleSpeed));
  }
  if (CagePanel* panel = _rootPanel.Get()) panel->OnReleaseButton();
}

void CageReleaseButton::StopPulses() {
  if (_tapAnimation) StopRoutine(std::exchange(_tapAnimation, 0));
  if (_lightImageAnimation) StopRoutine(std::exchange(_lightImageAnimation, 0));
  _buttonScale = _lightScale = Vec3(1);
}

Routine CageReleaseButton::Pulse(Target target, float time, float speed) {
  Vec3 start = ScaleOf(target);
  // With time 0.5 and speed 0.4, a scale of 1 grows to 1.2 and then snaps back.
  Vec3 end = start * (1 + time * speed);
  for (float remaining = time; remaining > 0;) {
    co_await EndOfFrame();
    remaining -= app().Time().deltaTime();
    // Start and end point the same way: the spherical path is the straight one.
    ScaleOf(target) = Mathf::Lerp(start, end, Mathf::Clamp01(1 - remaining / time));
  }
  ScaleOf(target) = start;
  (target == Target::Button ? _tapAnimation : _lightImageAnimation) = 0;
}

}  // namespace doz
