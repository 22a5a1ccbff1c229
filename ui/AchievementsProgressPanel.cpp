/*
 * Shows achievement progress in a fixed number of slots that Build creates switched off.
 * UpdateView hides the whole panel when no achievement is active; otherwise it clears the slots
 * and fills them again from the list it is given, keeping nothing between calls.
 */
#include "ui/AchievementsProgressPanel.h"

#include <string>

#include "engine/App.h"
#include "ui/Icons.h"
#include "ui/UiFactory.h"

namespace doz {

void AchievementsProgressPanel::Build(int slots) {
  GameObject& root = gameObject();
  _slots.clear();
  for (int i = 0; i < slots; ++i) {
    GameObject& slot = UiFactory::Node(root, "Slot" + std::to_string(i), Layout::TopBand(6 + 52.0f * i, 48));
    Slot s;
    s.Root = &slot;
    s.Icon = &UiFactory::AddImage(slot, "Icon", Layout::At({0, 0.5f}, {28, 0}, {40, 40}), UiColors::White);
    s.Text = &UiFactory::AddText(slot, "ProgressText", Layout::At({0, 0.5f}, {130, 0}, {150, 44}), "", 24);
    slot.SetActive(false);
    _slots.push_back(s);
  }
}

void AchievementsProgressPanel::UpdateView(const std::vector<Achievement*>& achievements) {
  bool any = false;
  for (Achievement* a : achievements) any = any || (a && a->isActive);
  if (!any) {
    Hide();
    return;
  }
  Show();
  for (auto& s : _slots)
    if (GameObject* g = s.Root.Get()) g->SetActive(false);
  // Slot i belongs to achievement i, so a skipped one leaves a gap instead of moving the others
  // up. Achievements beyond the last slot are not shown.
  for (size_t i = 0; i < achievements.size() && i < _slots.size(); ++i) {
    Achievement* a = achievements[i];
    if (!a || !a->data) continue;
    // The goal grows with the level: a base amount of 10 at level 3 needs 30.
    int required = a->data->baseAmount * a->level;
    if (a->currentAmount >= required) continue;
    Slot& s = _slots[i];
    if (Image* img = s.Icon.Get()) Icons::Apply(*img, Icons::ForAchievement(a->achieveType));
    if (doz::Text* t = s.Text.Get()) t->SetText(std::to_string(a->currentAmount) + "/" + std::to_string(required));
    if (GameObject* g = s.Root.Get()) g->SetActive(true);
  }
}

}  // namespace doz
