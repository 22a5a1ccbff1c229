/*
 * Carries out what each prize does to the profile, the owned shop items or the boosts, and builds
 * the prize list from JSON. Granting and applying are separate steps: a cloth is first marked as
 * bought and equipped only if Apply is called. A bad entry costs only itself, since the loader
 * logs it and goes on with the next.
 */
#include "progression/RewardItem.h"

#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/WallClock.h"
#include "progression/EquipmentPort.h"
#include "progression/PlayerData.h"
#include "progression/ShopDataManager.h"
#include "services/LocalizationManager.h"

namespace doz {

void RewardMoney::GetReward() { PlayerData::SetMoney(PlayerData::Money() + _amount); }

// An owned cloth is not available, just as a boost is not while it is active.
bool RewardCloth::IsAvailable() const { return !ShopDataManager::IsItemBought(_shopItemId); }
void RewardCloth::GetReward() { ShopDataManager::AddState(_shopItemId, true); }
void RewardCloth::Apply() {
  const ShopItemData* item = ShopDataManager::ShopData().GetItem(_shopItemId);
  IEquipment* equipment = IEquipment::Instance();
  if (!item) {
    App::Current().Log().Error("Cloth reward {} is not in the catalogue", _shopItemId);
    return;
  }
  // Without an equipment instance the cloth stays owned and is simply not put on.
  if (equipment) equipment->EquipItem(*item);
}

bool RewardBoost::IsAvailable() const { return !BoostManager::HasBoost(_boost); }
std::string RewardBoost::Text() const { return LocalizationManager::GetText(_nameLocalizationKey); }
// The boost is stored by its start moment, taken from the wall clock.
void RewardBoost::GetReward() { BoostManager::SetBoostTime(_boost, WallClock::Current().Now()); }

std::vector<std::unique_ptr<RewardItem>> RewardsFromJson(const nlohmann::json& j, Logger& log) {
  std::vector<std::unique_ptr<RewardItem>> out;
  // The order matters: operator[] on a const json object needs the key to exist, so contains is
  // tested first, here and in both helpers.
  if (!j.is_object() || !j.contains("Rewards") || !j["Rewards"].is_array()) {
    log.Error("LootboxRewards: no \"Rewards\" list");
    return out;
  }
  // A missing or non-string field becomes an empty string, which the callers treat as absent where
  // the field is required.
  auto str = [](const nlohmann::json& e, const char* key) {
    return e.contains(key) && e[key].is_string() ? e[key].get<std::string>() : std::string();
  };
  // Accepts whole numbers from 0 to 1,000,000,000, which fit an int; 5.0 or "5" is refused because
  // the JSON type must be integer.
  auto num = [](const nlohmann::json& e, const char* key) -> std::optional<int> {
    if (!e.contains(key) || !e[key].is_number_integer()) return std::nullopt;
    int64_t v = e[key].get<int64_t>();
    if (v < 0 || v > 1'000'000'000) return std::nullopt;
    return static_cast<int>(v);
  };
  for (auto& e : j["Rewards"]) {
    if (!e.is_object()) {
      log.Error("LootboxRewards: an entry is not an object");
      continue;
    }
    std::string kind = str(e, "Kind");
    auto weight = num(e, "Weight");
    // Tests whether a number was read, not its value, so a weight of 0 is accepted.
    if (!weight) {
      log.Error("LootboxRewards: a {} entry has no valid Weight", kind);
      continue;
    }
    std::string sprite = str(e, "Sprite");
    if (kind == "Money") {
      if (auto amount = num(e, "Amount"))
        out.push_back(std::make_unique<RewardMoney>(sprite, *weight, *amount));
      else
        log.Error("LootboxRewards: a Money entry has no valid Amount");
    } else if (kind == "Cloth") {
      std::string id = str(e, "ShopItemId");
      if (!id.empty())
        out.push_back(std::make_unique<RewardCloth>(sprite, *weight, id));
      else
        log.Error("LootboxRewards: a Cloth entry has no ShopItemId");
    } else if (kind == "Boost") {
      auto boost = ParseBoostType(str(e, "Boost"));
      if (boost)
        out.push_back(std::make_unique<RewardBoost>(sprite, *weight, *boost, str(e, "NameLocKey")));
      else
        log.Error("LootboxRewards: a Boost entry has an unknown Boost");
    } else {
      log.Error("LootboxRewards: unknown Kind \"{}\"", kind);
    }
  }
  return out;
}

}  // namespace doz
