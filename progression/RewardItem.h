/*
 * Defines the common interface of lootbox prizes and its money, cloth and boost variants. A prize
 * is asked whether it is available, shown by its sprite and text, granted with GetReward and,
 * where CanBeApplied allows it, put to use with Apply.
 */
#pragma once
// The prizes a lootbox can hold.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "progression/BoostManager.h"

namespace doz {

class Logger;

// The defaults describe a prize that is available, has no text and does nothing, so a variant
// overrides only what differs.
class RewardItem {
 public:
  RewardItem(std::string sprite, int weight) : sprite(std::move(sprite)), weight(weight) {}
  // Virtual because prizes are held and destroyed through unique_ptr<RewardItem>.
  virtual ~RewardItem() = default;

  std::string sprite;
  int weight = 0;

  virtual bool IsAvailable() const { return true; }
  // The opening screen shows its wear button and calls Apply only when this is true.
  virtual bool CanBeApplied() const { return false; }
  virtual std::string Text() const { return {}; }
  virtual void GetReward() {}
  virtual void Apply() {}
};

class RewardMoney : public RewardItem {
 public:
  RewardMoney(std::string sprite, int weight, int amount) : RewardItem(std::move(sprite), weight), _amount(amount) {}
  std::string Text() const override { return std::to_string(_amount); }
  void GetReward() override;
  int Amount() const { return _amount; }

 private:
  int _amount;
};

// The one variant that can be applied. It keeps just the shop id and looks the item up on Apply,
// and it leaves Text empty.
class RewardCloth : public RewardItem {
 public:
  RewardCloth(std::string sprite, int weight, std::string shopItemId)
      : RewardItem(std::move(sprite), weight), _shopItemId(std::move(shopItemId)) {}
  void SetId(std::string id) { _shopItemId = std::move(id); }
  const std::string& Id() const { return _shopItemId; }
  bool IsAvailable() const override;
  bool CanBeApplied() const override { return true; }
  void GetReward() override;
  void Apply() override;

 private:
  std::string _shopItemId;
};

// Text resolves the localization key on each call, so it follows the localization in use at that
// time.
class RewardBoost : public RewardItem {
 public:
  RewardBoost(std::string sprite, int weight, BoostType boost, std::string nameLocalizationKey)
      : RewardItem(std::move(sprite), weight), _boost(boost), _nameLocalizationKey(std::move(nameLocalizationKey)) {}
  bool IsAvailable() const override;
  std::string Text() const override;
  void GetReward() override;
  BoostType Boost() const { return _boost; }
  const std::string& NameLocalizationKey() const { return _nameLocalizationKey; }

 private:
  BoostType _boost;
  std::string _nameLocalizationKey;
};

// The prize list of the resource "LootboxRewards": {"Rewards": [{"Kind":
// "Money"|"Cloth"|"Boost", "Sprite", "Weight", and "Amount", "ShopItemId" or
// "Boost" + "NameLocKey"}]}. Entries that cannot be read are left out with a
// log line.
std::vector<std::unique_ptr<RewardItem>> RewardsFromJson(const nlohmann::json& j, Logger& log);

}  // namespace doz
