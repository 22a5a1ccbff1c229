#include "ui/MatchScreenStart.h"

#include "engine/App.h"
#include "progression/AchievementManager.h"
#include "progression/BoostOffers.h"
#include "services/AnalyticManager.h"
#include "ui/GamePanel.h"

namespace doz {

void MatchScreenStart::Start() {
  App::CurrentScope scope(app());
  if (GamePanel* panel = GamePanel::Instance()) panel->Show();
  // A new visit: the boost offer before play may come once more.
  ResetBoostOffer();
  if (AnalyticManager* analytics = AnalyticManager::Instance()) {
    analytics->ReportMenuProgressFunnel("MazeLoaded");
    analytics->ReportEvent("MazeLoaded");
  }
  StartRoutine(CountGameStart());
}

Routine MatchScreenStart::CountGameStart() {
  co_await Wait(StartAchievementShowDelay);
  App::CurrentScope scope(app());
  if (AchievementManager* achievements = AchievementManager::Instance())
    achievements->HandleAchievementAction(AchievementType::GAME_START);
}

}  // namespace doz
