#include "ui/TutorialPanel.h"

#include <string>

#include "engine/App.h"
#include "services/LocalizationManager.h"
#include "ui/Icons.h"
#include "ui/MatchPorts.h"
#include "ui/UiFactory.h"

namespace doz {

void TutorialPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddImage(root, "Background", Layout::Center(0, 0, 1300, 560), UiColors::Backdrop).SetRaycastTarget(false);
  UiFactory::AddLocalizedText(root, "Title", Layout::Center(0, 220, 1200, 80), "tutorialTitle", 48, UiColors::Accent);
  UiFactory::AddLocalizedText(root, "HumanText", Layout::Center(0, 60, 1200, 200), "tutorialHuman", 30);
  _dovedozozText = &UiFactory::AddText(root, "DovedozozText", Layout::Center(0, -120, 1200, 140), "", 30);
  UiFactory::AddButton(root, "CloseButton", Layout::Center(0, -230, 300, 80), "close", [this] { Hide(); });
}

void TutorialPanel::Show() {
  TimedPanel::Show();
  Refresh();
}

void TutorialPanel::Refresh() {
  Text* t = _dovedozozText.Get();
  if (!t) return;
  App::CurrentScope scope(app());
  IMatchSession* session = MatchPorts::Session(app());
  std::string kills = std::to_string(session ? session->DovedozozKillsRequired() : 0);
  std::string text = LocalizationManager::GetText(_dovedozozTextKey);
  for (size_t at = text.find("777"); at != std::string::npos; at = text.find("777", at + kills.size()))
    text.replace(at, 3, kills);
  t->SetText(text);
}

void TutorialPanel::Hide() {
  bool wasShown = IsShown();
  TimedPanel::Hide();
  if (wasShown)
    if (IMatchSession* s = MatchPorts::Session(app())) s->ShowFirstTasks();
}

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
  for (size_t i = 0; i < achievements.size() && i < _slots.size(); ++i) {
    Achievement* a = achievements[i];
    if (!a || !a->data) continue;
    int required = a->data->baseAmount * a->level;
    if (a->currentAmount >= required) continue;
    Slot& s = _slots[i];
    if (Image* img = s.Icon.Get()) Icons::Apply(*img, Icons::ForAchievement(a->achieveType));
    if (doz::Text* t = s.Text.Get()) t->SetText(std::to_string(a->currentAmount) + "/" + std::to_string(required));
    if (GameObject* g = s.Root.Get()) g->SetActive(true);
  }
}

}  // namespace doz
