#pragma once
// Holds one achievement per type, persisted through the profile, with the
// fixed parameters of each type from the resource "AchievementData". One per
// client, surviving scene loads; a later duplicate removes itself.
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "progression/Achievement.h"

namespace doz {

class Logger;

// {"Achievements": [{"Type", "Icon", "TaskLocKey", "BaseAmount", "MaxLevel"}]};
// entries that cannot be read are left out with a log line.
std::vector<AchievementData> AchievementDataFromJson(const nlohmann::json& j, Logger& log);

class AchievementManager : public Component {
 public:
  AchievementManager() = default;
  // Data given here replaces the resource (tests, tools).
  explicit AchievementManager(std::vector<AchievementData> data) : achievesData(std::move(data)), _configured(true) {}

  static AchievementManager* Instance();

  void Awake() override;
  void OnDestroy() override;

  void LoadAchievements();
  void SaveAchievements();
  const AchievementData* GetAchieveData(AchievementType type) const;
  std::vector<Achievement*> GetActive();
  std::vector<Achievement*> GetCompleted();
  Achievement* GetAchievement(AchievementType type);
  void HandleAchievementAction(AchievementType type);
  void ActivateAchievements(int freeSlots);
  void LevelUpAllCompleted();
  void UpdateAchievesProgressUI();

  // The new-achievement notice of the in-match display.
  Event<const Achievement&> NewAchievementEvent;
  // The in-match progress panel, given the active achievements.
  Event<const std::vector<Achievement*>&> ProgressChangedEvent;

  std::vector<AchievementData> achievesData;
  std::vector<Achievement> achieves;

 private:
  bool _configured = false;
  bool _isInstance = false;
};

}  // namespace doz
