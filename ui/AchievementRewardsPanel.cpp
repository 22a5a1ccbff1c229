/*
 * Builds two achievement screens and fills them on demand. In both, Build creates the rows and
 * keeps Ref handles to the parts that change, and Refresh later writes texts and images into them
 * and hides rows that have nothing to show, so Build has to run before either can display a line.
 * They differ in their source: ShowFor copies its lines out of the completed achievements before
 * showing, while AchievementsPanel asks the AchievementManager again at each Refresh.
 */
#include "ui/AchievementRewardsPanel.h"

#include <fmt/format.h>

#include "engine/App.h"
#include "progression/AchievementManager.h"
#include "services/LocalizationManager.h"
#include "ui/Icons.h"
#include "ui/MenuPanel.h"
#include "ui/UiFactory.h"

namespace doz {

void AchievementRewardsPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(60, 80), "newAchievement", 52, UiColors::Accent);
  _rows.clear();
  // Rows are 130 apart and 110 high, which leaves a gap of 20: row 0 sits at 220, row 1 at 90, row
  // 2 at -40.
  for (int i = 0; i < Rows; ++i) {
    GameObject& row =
        UiFactory::Node(root, "Reward" + std::to_string(i), Layout::Center(0, 220 - 130.0f * i, 1100, 110));
    row.AddComponent<Image>().SetColor(UiColors::Frame);
    Row r;
    r.root = &row;
    r.icon = &UiFactory::AddImage(row, "Icon", Layout::At({0, 0.5f}, {16, 0}, {80, 80}), UiColors::White);
    r.text = &UiFactory::AddText(row, "Text", Layout::At({0, 0.5f}, {120, 0}, {640, 100}), "", 30);
    Image& box = UiFactory::AddImage(row, "LootboxIcon", Layout::At({1, 0.5f}, {-240, 0}, {70, 70}), UiColors::White);
    Icons::Apply(box, Icons::Lootbox());
    UiFactory::AddLocalizedText(row, "RewardText", Layout::At({1, 0.5f}, {-16, 0}, {220, 100}), "achievementReward",
                                24);
    _rows.push_back(r);
  }
  UiFactory::AddButton(root, "CloseButton", Layout::At({0.5f, 0}, {0, 60}, {360, 90}), "close", [this] { Hide(); });
}

void AchievementRewardsPanel::ShowFor(const std::vector<Achievement*>& completed) {
  // The lines are copies of key, level and type, so a later Refresh still shows the values of this
  // call even if an achievement has moved on since. Null pointers are skipped; an achievement
  // without data keeps its line, with an empty task key.
  _entries.clear();
  for (Achievement* a : completed)
    if (a) _entries.push_back({a->data ? a->data->taskLocalizationKey : "", a->level, a->achieveType});
  Panel::Show();
  Refresh();
}

void AchievementRewardsPanel::Refresh() {
  App::CurrentScope scope(app());
  for (size_t i = 0; i < _rows.size(); ++i) {
    GameObject* root = _rows[i].root.Get();
    if (!root) continue;
    // Rows past the last entry are switched off: with two entries, rows 0 and 1 show and row 2
    // onwards is hidden.
    root->SetActive(i < _entries.size());
    if (i >= _entries.size()) continue;
    const Entry& e = _entries[i];
    if (Image* icon = _rows[i].icon.Get()) Icons::Apply(*icon, Icons::ForAchievement(e.type));
    if (Text* t = _rows[i].text.Get())
      t->SetText(fmt::format("{} <b>{}</b>", LocalizationManager::GetText(e.taskKey), e.level));
  }
}

void AchievementsPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::TopBand(30, 80), "achievementsTitle", 52);
  _rows.clear();
  for (int i = 0; i < AchievementTypeCount; ++i) {
    // Row i stands for the enum value i. Refresh casts the row index back to the type, so rows
    // must be added in this order with none left out.
    auto type = static_cast<AchievementType>(i);
    GameObject& row = UiFactory::Node(root, "Achievement_" + std::string(AchievementTypeName(type)),
                                      Layout::Center(0, 250 - 140.0f * i, 1300, 120));
    row.AddComponent<Image>().SetColor(UiColors::Frame);
    Image& icon = UiFactory::AddImage(row, "Icon", Layout::At({0, 0.5f}, {16, 0}, {90, 90}), UiColors::White);
    Icons::Apply(icon, Icons::ForAchievement(type));
    Row r;
    r.root = &row;
    r.task = &UiFactory::AddText(row, "TaskText", Layout::At({0, 0.5f}, {130, 20}, {620, 60}), "", 32);
    r.level =
        &UiFactory::AddText(row, "LevelText", Layout::At({0, 0.5f}, {130, -30}, {300, 50}), "", 24, UiColors::Muted);
    UiFactory::AddImage(row, "ProgressBack", Layout::At({1, 0.5f}, {-200, 0}, {300, 24}), UiColors::Backdrop);
    r.bar = &UiFactory::AddFill(row, "ProgressFill", Layout::At({1, 0.5f}, {-200, 0}, {300, 24}), UiColors::Good, 0);
    r.progress = &UiFactory::AddText(row, "ProgressText", Layout::At({1, 0.5f}, {-200, 40}, {300, 40}), "", 26);
    r.activeMark = &UiFactory::AddLocalizedText(row, "ActiveLabel", Layout::At({1, 0.5f}, {-16, 0}, {170, 60}),
                                                "achievementActive", 24, UiColors::Good)
                        .gameObject();
    _rows.push_back(r);
  }
  UiFactory::AddButton(root, "BackButton", Layout::At({0, 0}, {40, 40}, {260, 90}), "back", [this] {
    Hide();
    if (MenuPanel* menu = MenuPanel::Instance()) MenuPanel::ShowPanel(menu->startPanel);
  });
}

void AchievementsPanel::Show() {
  Panel::Show();
  Refresh();
}

void AchievementsPanel::Refresh() {
  App::CurrentScope scope(app());
  AchievementManager* manager = AchievementManager::Instance();
  for (size_t i = 0; i < _rows.size(); ++i) {
    // Without a manager every lookup gives null, and the next step then hides all the rows.
    Achievement* a = manager ? manager->GetAchievement(static_cast<AchievementType>(i)) : nullptr;
    Row& r = _rows[i];
    if (GameObject* root = r.root.Get()) root->SetActive(a && a->data);
    if (!a || !a->data) continue;
    int required = a->RequiredAmount();
    if (Text* t = r.task.Get()) t->SetText(LocalizationManager::GetText(a->data->taskLocalizationKey));
    if (Text* t = r.level.Get())
      t->SetText(fmt::format("{} {}/{}", LocalizationManager::GetText("shopLevel"), a->level, a->data->maxLevel));
    if (Text* t = r.progress.Get()) t->SetText(fmt::format("{}/{}", a->currentAmount, required));
    // The division runs only for a positive requirement; otherwise the bar stays empty. An amount
    // of 30 out of 120 fills 0.25.
    if (Image* bar = r.bar.Get())
      bar->SetFillAmount(required > 0 ? static_cast<float>(a->currentAmount) / static_cast<float>(required) : 0);
    if (GameObject* m = r.activeMark.Get()) m->SetActive(a->isActive);
  }
}

}  // namespace doz
