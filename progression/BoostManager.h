#pragma once
// Time-limited bonuses. Only each boost's activation moment is stored, so a
// boost runs on wall-clock time across restarts. Keys are "Boost" + the type
// name: the bare name "Money" already holds the player's money.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DateTime.h"

namespace doz {

enum class BoostType { Damage = 0, Armor = 1, Regeneration = 2, Vampirism = 3, Money = 4, Exp = 5 };
constexpr int BoostTypeCount = 6;

std::string_view BoostTypeName(BoostType type);
std::optional<BoostType> ParseBoostType(std::string_view name);

class BoostManager {
 public:
  static constexpr float BoostDurationSeconds = 420.0f;
  static constexpr double BoostPacksIntervalSeconds = 24.0 * 3600.0;

  static std::string BoostKey(BoostType type);

  static void SetBoostTime(BoostType type, DateTime time);
  static DateTime GetBoostTime(BoostType type);
  static float GetBoostDuration(BoostType type);
  static bool HasBoost(BoostType type, float& timeLeft);
  static bool HasBoost(BoostType type);
  static std::vector<BoostType> GetActiveBoosts();
  static bool IsAnyAvailableBoost();

  static DateTime BoostPacksTime();
  static void SetBoostPacksTime(DateTime time);
  static bool IsBoostPacksAvailable();
  static bool IsAnyAdWatched();
  static void SetIsAnyAdWatched(bool value);
};

}  // namespace doz
