#pragma once
// One catalogue entry of the shop, and the enumerations it uses.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace doz {

class Logger;

// Also the equipment slot.
enum class ShopItemType { Hat = 0, Hair = 1, Outerwear = 2, Pants = 3, Shoes = 4, Weapon = 5 };
constexpr int ShopItemTypeCount = 6;
enum class BodyPart { None = 0, Torso = 1, Pelvis = 2, Legs = 3, Foot = 4 };

// "Hat", "Hair", "Outerwear", "Pants", "Shoes", "Weapon"; "" for other values.
std::string_view ShopItemTypeName(ShopItemType type);
std::optional<ShopItemType> ParseShopItemType(std::string_view name);
std::string_view BodyPartName(BodyPart part);
std::optional<BodyPart> ParseBodyPart(std::string_view name);

struct ShopItemData {
  std::string Id;
  ShopItemType ItemType = ShopItemType::Hat;
  std::vector<BodyPart> BodyParts;
  int Price = 0;
  int RequiredLevel = 0;
  std::string Icon;
  std::string NameLocKey;
};

// Reads one entry; none (with a log line naming the entry) when a member is
// missing or of the wrong kind.
std::optional<ShopItemData> ShopItemFromJson(const nlohmann::json& j, Logger& log);

}  // namespace doz
