#pragma once
// Levelled tasks that pay one lootbox per completed level.
#include <optional>
#include <string>
#include <string_view>

namespace doz {

enum class AchievementType { GAME_START = 0, ZOMBIE_KILLS = 1, LIFT_PARTS = 2, KEYS = 3 };
constexpr int AchievementTypeCount = 4;

// "GAME_START", "ZOMBIE_KILLS", "LIFT_PARTS", "KEYS"; "" for any other value.
std::string_view AchievementTypeName(AchievementType type);
std::optional<AchievementType> ParseAchievementType(std::string_view name);

// The fixed parameters of one type (asset "AchievementData").
struct AchievementData {
  AchievementType achieveType = AchievementType::GAME_START;
  std::string icon;
  std::string taskLocalizationKey;
  int baseAmount = 1;
  int maxLevel = 1;
};

struct Achievement {
  // Found again at load; never stored. Points into the manager's data list.
  const AchievementData* data = nullptr;
  AchievementType achieveType = AchievementType::GAME_START;
  int level = 1;
  int currentAmount = 0;
  bool isActive = false;

  int RequiredAmount() const { return data ? data->baseAmount * level : 0; }
  bool IsCompleted() const { return data && currentAmount >= RequiredAmount(); }
  bool IsMaxLevel() const { return data && level >= data->maxLevel; }
};

}  // namespace doz
