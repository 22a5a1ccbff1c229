/*
 * Works out from stored activation times which boosts are running. HasBoost is the core: it takes
 * the time since activation from the fixed duration, and the list of active boosts and the check
 * for an available one build on it. The methods are static and keep no state of their own, so the
 * caller must have made the right client current, as Weapon does with App::CurrentScope.
 */
#include "progression/BoostManager.h"

#include <array>

#include "engine/App.h"
#include "engine/WallClock.h"
#include "progression/PlayerData.h"

namespace doz {

namespace {
// Must follow the order of the BoostType values, which index it. The names are also part of the
// stored keys, so renaming one loses sight of the time stored under the old name.
constexpr std::array<std::string_view, BoostTypeCount> kNames = {"Damage",    "Armor", "Regeneration",
                                                                 "Vampirism", "Money", "Exp"};
const std::string kBoostPacksTime = "BoostPacksTime";
const std::string kIsAnyAdWatched = "IsAnyAdWatched";
}  // namespace

std::string_view BoostTypeName(BoostType type) {
  int i = static_cast<int>(type);
  return i >= 0 && i < BoostTypeCount ? kNames[i] : std::string_view();
}
std::optional<BoostType> ParseBoostType(std::string_view name) {
  for (int i = 0; i < BoostTypeCount; ++i)
    if (kNames[i] == name) return static_cast<BoostType>(i);
  return std::nullopt;
}

std::string BoostManager::BoostKey(BoostType type) { return "Boost" + std::string(BoostTypeName(type)); }

void BoostManager::SetBoostTime(BoostType type, DateTime time) {
  // A value outside the enum has an empty name and would otherwise be written under the bare key
  // "Boost".
  if (BoostTypeName(type).empty()) return;
  PlayerData::WriteDateTime(BoostKey(type), time);
  App::Current().Log().Info("boost time set");
}

DateTime BoostManager::GetBoostTime(BoostType type) {
  if (BoostTypeName(type).empty()) return DateTime::MinValue();
  return PlayerData::ReadDateTime(BoostKey(type));
}

float BoostManager::GetBoostDuration(BoostType type) {
  int i = static_cast<int>(type);
  return i >= 0 && i < BoostTypeCount ? BoostDurationSeconds : 0.0f;
}

bool BoostManager::HasBoost(BoostType type, float& timeLeft) {
  // Activated 60 seconds ago, a boost has 420 - 60 = 360 seconds left. At exactly 420 it is over,
  // and after that timeLeft is negative.
  double left = GetBoostDuration(type) - SecondsBetween(GetBoostTime(type), WallClock::Current().Now());
  timeLeft = static_cast<float>(left);
  return left > 0;
}

bool BoostManager::HasBoost(BoostType type) {
  float ignored;
  return HasBoost(type, ignored);
}

std::vector<BoostType> BoostManager::GetActiveBoosts() {
  std::vector<BoostType> out;
  for (int i = 0; i < BoostTypeCount; ++i)
    if (HasBoost(static_cast<BoostType>(i))) out.push_back(static_cast<BoostType>(i));
  return out;
}

// True while at least one boost is not running, so there is still something to offer.
bool BoostManager::IsAnyAvailableBoost() { return static_cast<int>(GetActiveBoosts().size()) < BoostTypeCount; }

DateTime BoostManager::BoostPacksTime() { return PlayerData::ReadDateTime(kBoostPacksTime); }
void BoostManager::SetBoostPacksTime(DateTime time) { PlayerData::WriteDateTime(kBoostPacksTime, time); }
// Available again from exactly 86400 seconds after the stored time.
bool BoostManager::IsBoostPacksAvailable() {
  return SecondsBetween(BoostPacksTime(), WallClock::Current().Now()) >= BoostPacksIntervalSeconds;
}
bool BoostManager::IsAnyAdWatched() { return PlayerData::ReadFlag(kIsAnyAdWatched); }
void BoostManager::SetIsAnyAdWatched(bool value) { PlayerData::WriteFlag(kIsAnyAdWatched, value); }

}  // namespace doz
