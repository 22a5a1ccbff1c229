/*
 * Counts game actions towards the player's achievements and keeps the progress in the profile.
 * Awake claims the instance, reads the type data and then loads the progress, which is linked to
 * that data. A completed achievement waits until LevelUpAllCompleted pays its box and deactivates
 * it; ActivateAchievements later fills the free places again. Entries point into achievesData and
 * callers get pointers into achieves, so neither list may be resized while those are in use.
 */
#include "progression/AchievementManager.h"

#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/PersistentInstance.h"
#include "engine/Resources.h"
#include "progression/LootboxManager.h"
#include "progression/PlayerData.h"

namespace doz {

std::vector<AchievementData> AchievementDataFromJson(const nlohmann::json& j, Logger& log) {
  std::vector<AchievementData> out;
  if (!j.is_object() || !j.contains("Achievements") || !j["Achievements"].is_array()) {
    log.Error("AchievementData: no \"Achievements\" list");
    return out;
  }
  for (auto& e : j["Achievements"]) {
    auto type = e.is_object() && e.contains("Type") && e["Type"].is_string()
                    ? ParseAchievementType(e["Type"].get<std::string>())
                    : std::nullopt;
    // Compared as int64_t first, so a large value is refused by the limit instead of being cut
    // down by the later conversion to int.
    auto positive = [&](const char* key) {
      return e.contains(key) && e[key].is_number_integer() && e[key].get<int64_t>() >= 1 &&
             e[key].get<int64_t>() <= 1'000'000;
    };
    // type is empty for an entry that is not an object, so positive runs on objects only.
    if (!type || !positive("BaseAmount") || !positive("MaxLevel")) {
      log.Error("AchievementData: an entry lacks a known Type, a BaseAmount >= 1 or a MaxLevel >= 1");
      continue;
    }
    AchievementData d;
    d.achieveType = *type;
    d.icon = e.contains("Icon") && e["Icon"].is_string() ? e["Icon"].get<std::string>() : "";
    d.taskLocalizationKey =
        e.contains("TaskLocKey") && e["TaskLocKey"].is_string() ? e["TaskLocKey"].get<std::string>() : "";
    d.baseAmount = e["BaseAmount"].get<int>();
    d.maxLevel = e["MaxLevel"].get<int>();
    out.push_back(std::move(d));
  }
  return out;
}

AchievementManager* AchievementManager::Instance() { return CurrentInstance<AchievementManager>(); }

void AchievementManager::Awake() {
  _isInstance = ClaimPersistentInstance(*this);
  // A duplicate loads nothing, and the same flag keeps its OnDestroy from clearing the instance
  // that is in use.
  if (!_isInstance) return;
  if (!_configured)
    if (auto j = app().Resources().LoadJson("AchievementData")) achievesData = AchievementDataFromJson(*j, app().Log());
  LoadAchievements();
}

void AchievementManager::OnDestroy() {
  if (_isInstance) app().ClearInstance<AchievementManager>(this);
}

// Rebuilds the list in enum order, which makes pointers handed out earlier invalid. A type without
// data stays in the list with a null pointer, and is then neither counted nor activated.
void AchievementManager::LoadAchievements() {
  App::CurrentScope scope(app());
  achieves.clear();
  for (int t = 0; t < AchievementTypeCount; ++t) {
    Achievement a = PlayerData::LoadAchievement(static_cast<AchievementType>(t));
    a.data = GetAchieveData(a.achieveType);
    if (!a.data) app().Log().Error("AchievementData for {} is missing", AchievementTypeName(a.achieveType));
    achieves.push_back(a);
  }
}

void AchievementManager::SaveAchievements() {
  App::CurrentScope scope(app());
  // Held until the method returns, so the writes form one change rather than one per achievement.
  auto change = PlayerData::BeginChange();
  for (auto& a : achieves) PlayerData::SaveAchievement(a);
}

// If the data lists a type twice, the first entry counts.
const AchievementData* AchievementManager::GetAchieveData(AchievementType type) const {
  for (auto& d : achievesData)
    if (d.achieveType == type) return &d;
  return nullptr;
}

Achievement* AchievementManager::GetAchievement(AchievementType type) {
  for (auto& a : achieves)
    if (a.achieveType == type) return &a;
  return nullptr;
}

std::vector<Achievement*> AchievementManager::GetActive() {
  std::vector<Achievement*> out;
  for (auto& a : achieves)
    if (a.isActive) out.push_back(&a);
  return out;
}

// Goes by the amount alone; isActive is not looked at.
std::vector<Achievement*> AchievementManager::GetCompleted() {
  std::vector<Achievement*> out;
  for (auto& a : achieves)
    if (a.IsCompleted()) out.push_back(&a);
  return out;
}

void AchievementManager::HandleAchievementAction(AchievementType type) {
  App::CurrentScope scope(app());
  Achievement* a = GetAchievement(type);
  // A type without data is a configuration fault; it cannot count.
  if (!a || !a->data) {
    app().Log().Error("Achievement of type {} not found!", AchievementTypeName(type));
    return;
  }
  // A completed achievement stops counting until it is levelled up, so the notice below comes once
  // per level. With a base amount of 10, level 2 needs 20: the 20th action raises it and the 21st
  // is ignored.
  if (!a->isActive || a->level >= a->data->maxLevel || a->currentAmount >= a->RequiredAmount()) return;
  a->currentAmount += 1;
  // Raised before the save, so a handler should take the new amount from its argument and not from
  // the profile.
  if (a->currentAmount >= a->RequiredAmount()) NewAchievementEvent.Raise(*a);
  PlayerData::SaveAchievement(*a);
  UpdateAchievesProgressUI();
}

void AchievementManager::ActivateAchievements(int freeSlots) {
  App::CurrentScope scope(app());
  // freeSlots includes the places that active achievements already take: with 3 places and 2
  // active ones, one more is activated. Earlier types in the list go first.
  int quota = freeSlots - static_cast<int>(GetActive().size());
  if (quota <= 0) return;
  for (auto& a : achieves) {
    if (quota == 0) break;
    if (a.isActive || !a.data || a.level >= a.data->maxLevel) continue;
    a.isActive = true;
    --quota;
  }
  SaveAchievements();
}

void AchievementManager::LevelUpAllCompleted() {
  App::CurrentScope scope(app());
  // The levels collected and the lootboxes they pay are one change.
  auto change = PlayerData::BeginChange();
  // The list is complete before the loop starts, so resetting an amount does not disturb the walk.
  for (Achievement* a : GetCompleted()) {
    a->isActive = false;
    // An achievement that reaches maxLevel is not activated again: with a maximum of 3 and a start
    // at level 1, it pays two boxes in all.
    a->level += 1;
    a->currentAmount = 0;
    // The menu's lootbox models follow when the manager of the scene exists.
    if (LootboxManager* lootboxes = LootboxManager::Instance())
      lootboxes->AddLootbox();
    else
      PlayerData::SetLootboxCount(PlayerData::LootboxCount() + 1);
  }
  SaveAchievements();
}

void AchievementManager::UpdateAchievesProgressUI() {
  auto active = GetActive();
  ProgressChangedEvent.Raise(active);
}

}  // namespace doz
