/*
 * Builds the loading screen and fills its text from the active achievements. Build must run first
 * to create the text; Show and Refresh then compose the lines anew, so progress and language are
 * current each time.
 */
#include "ui/LoadingPanel.h"

#include <fmt/format.h>

#include "engine/App.h"
#include "progression/AchievementManager.h"
#include "services/LocalizationManager.h"
#include "ui/UiFactory.h"

namespace doz {

void LoadingPanel::Build() {
  GameObject& root = gameObject();
  UiFactory::AddClickBlocker(root);
  UiFactory::AddLocalizedText(root, "Title", Layout::Center(0, 300, 900, 80), "loading", 52);
  _achievementsText = &UiFactory::AddText(root, "AchievementsText", Layout::Center(0, 0, 1000, 400), "", 30);
}

std::string LoadingPanel::AchievementLines() {
  std::string out;
  // Without an achievement manager the result is an empty string, which leaves the text blank.
  if (AchievementManager* m = AchievementManager::Instance())
    for (Achievement* a : m->GetActive())
      out += fmt::format("{} {}/{}\n", LocalizationManager::GetText(a->data ? a->data->taskLocalizationKey : ""),
                         a->currentAmount, a->RequiredAmount());
  return out;
}

void LoadingPanel::Show() {
  Panel::Show();
  Refresh();
}

void LoadingPanel::Refresh() {
  App::CurrentScope scope(app());
  if (Text* t = _achievementsText.Get()) t->SetText(AchievementLines());
}

}  // namespace doz
