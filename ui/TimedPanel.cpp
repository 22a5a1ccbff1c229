/*
 * Counts a shown panel down by frame time and hides it at zero; another Show before then restarts
 * the full time.
 */
#include "ui/TimedPanel.h"

#include "engine/App.h"
#include "engine/ui/Widgets.h"

namespace doz {

void TimedPanel::Show() {
  Panel::Show();
  _timer = _showTime;
  _isActive = true;
}

void TimedPanel::Update() {
  if (!IsShown()) return;
  _timer -= app().Time().deltaTime();
  if (_timer <= 0) {
    _isActive = false;
    Hide();
  }
}

void TimedPanel::SetText(const std::string& text) {
  if (Text* t = _text.Get()) t->SetText(text);
}

}  // namespace doz
