/*
 * Turns a cooldown's progress into the button's look: the fill covers what is left, so progress
 * 0.25 fills 0.75, and only 1 allows presses.
 */
#include "ui/CooldownButton.h"

#include <algorithm>

#include "engine/ui/Widgets.h"

namespace doz {

void CooldownButton::SetProgress(float progress) {
  _progress = std::clamp(progress, 0.0f, 1.0f);
  if (Image* f = _fill.Get()) f->SetFillAmount(1 - _progress);
  if (Button* b = _button.Get()) b->SetInteractable(_progress >= 1);
}

void CooldownButton::SetDelayFill(float fill) {
  if (Image* f = _delayFill.Get()) f->SetFillAmount(std::clamp(fill, 0.0f, 1.0f));
}

}  // namespace doz
