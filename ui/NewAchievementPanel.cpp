/*
 * Announces an achievement on a timed panel and can rewrite the text while keeping the same
 * achievement.
 */
#include "ui/NewAchievementPanel.h"

#include <fmt/format.h>

#include "engine/App.h"
#include "services/LocalizationManager.h"

namespace doz {

void NewAchievementPanel::Show(const Achievement& achievement) {
  // Stored as a member because Refresh composes the text again without being given an achievement.
  _shown = achievement;
  _hasShown = true;
  Compose();
  TimedPanel::Show();
}

void NewAchievementPanel::Refresh() {
  // Before the first Show there is nothing to compose.
  if (_hasShown) Compose();
}

void NewAchievementPanel::Compose() {
  App::CurrentScope scope(app());
  std::string task = _shown.data ? LocalizationManager::GetText(_shown.data->taskLocalizationKey) : "";
  SetText(fmt::format("{0}\n{1} {2}", LocalizationManager::GetText("newAchievement"), task, _shown.level));
}

}  // namespace doz
