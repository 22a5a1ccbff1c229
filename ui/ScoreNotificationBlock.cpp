/*
 * Runs a stack of fading notices over a fixed set of text slots. SetSlots has to supply the
 * widgets first, since a notice is discarded when there are no slots. A new notice shifts the
 * others and enters slot 0 at full alpha; Update fades the active slots, and Apply copies a slot's
 * state to its widget.
 */
#include "ui/ScoreNotificationBlock.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/App.h"
#include "engine/ui/Widgets.h"
#include "services/LocalizationManager.h"

namespace doz {

void ScoreNotificationBlock::SetSlots(std::vector<Ref<Text>> texts) {
  _items.clear();
  for (auto& t : texts) _items.push_back({.Text = t});
  Start();
}

void ScoreNotificationBlock::Start() {
  for (size_t i = 0; i < _items.size(); ++i) {
    // With the defaults 0.5 and 1.5, slots 0 to 2 lose 0.5, 0.75 and 1.125 alpha per second, so an
    // undisturbed notice in slot 0 lasts two seconds.
    _items[i].FadeSpeed = _baseFadeSpeed * std::pow(_fadeRatio, static_cast<float>(i));
    _items[i].Alpha = 0;
    _items[i].IsActive = false;
    Apply(_items[i]);
  }
}

void ScoreNotificationBlock::ShowNotification(int score) {
  App::CurrentScope scope(app());
  SetNewNotification(fmt::format("+{0} {1}", score, LocalizationManager::GetText(_textPartLocalizationKey)));
}

void ScoreNotificationBlock::ShowHealthRestoredNotification() {
  App::CurrentScope scope(app());
  SetNewNotification(LocalizationManager::GetText(_healthRestoredLocalizationKey));
}

void ScoreNotificationBlock::SetNewNotification(const std::string& text) {
  // Also keeps the unsigned `size() - 1` below from wrapping around on an empty list.
  if (_items.empty()) return;
  // From the last occupied slot backwards, each moves one down; the last falls off.
  for (size_t i = _items.size() - 1; i > 0; --i) {
    // Text and FadeSpeed belong to the slot and are not moved.
    ScoreNotificationItem& below = _items[i];
    const ScoreNotificationItem& above = _items[i - 1];
    below.Value = above.Value;
    below.Alpha = above.Alpha;
    below.IsActive = above.IsActive;
    Apply(below);
  }
  ScoreNotificationItem& first = _items[0];
  first.Value = text;
  first.Alpha = 1;
  first.IsActive = true;
  Apply(first);
}

void ScoreNotificationBlock::Update() {
  float dt = app().Time().deltaTime();
  for (auto& item : _items) {
    if (!item.IsActive) continue;
    item.Alpha -= item.FadeSpeed * dt;
    if (item.Alpha <= 0) {
      item.Alpha = 0;
      item.IsActive = false;
    }
    Apply(item);
  }
}

void ScoreNotificationBlock::Apply(ScoreNotificationItem& item) {
  doz::Text* t = item.Text.Get();
  if (!t) return;
  t->SetText(item.IsActive ? item.Value : "");
  Color c = t->color();
  c.a = item.Alpha;
  t->SetColor(c);
  t->gameObject().SetActive(item.IsActive);
}

}  // namespace doz
