/*
 * Runs the hit flash as a countdown: Show fills the timer, Update takes off the frame's time and
 * writes the remaining share into the image's alpha, and Hide clears it once the time is up.
 */
#include "player/OnScreenHitIndicator.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"

namespace doz {

Image* OnScreenHitIndicator::Img() {
  if (!_img) _img = GetComponent<Image>();
  return _img.Get();
}

void OnScreenHitIndicator::Start() { Hide(); }

void OnScreenHitIndicator::Hide() {
  if (Image* img = Img()) img->SetColor(Color(_color.r, _color.g, _color.b, 0));
  _isActive = false;
}

void OnScreenHitIndicator::Show() {
  _isActive = true;
  _timer = _tuning.showTime;
}

float OnScreenHitIndicator::Alpha() const {
  if (!_isActive || _tuning.showTime <= 0) return 0;
  return Mathf::Clamp01(_timer / _tuning.showTime);
}

void OnScreenHitIndicator::Update() {
  if (!_isActive) return;
  _timer -= app().Time().deltaTime();
  // The alpha is the share of time left: with showTime 0.5 and 0.2 left, Lerp(1, 0, 0.6) gives
  // 0.4.
  float alpha = _tuning.showTime > 0 ? Mathf::Lerp(1, 0, 1 - _timer / _tuning.showTime) : 0;
  if (Image* img = Img()) img->SetColor(Color(_color.r, _color.g, _color.b, alpha));
  if (_timer <= 0) Hide();
}

}  // namespace doz
