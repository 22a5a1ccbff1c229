/*
 * Turns catalogue JSON into ShopItemData and converts the shop's enumerations to and from their
 * text names. One name table per enumeration serves both directions through NameOf() and Parse(),
 * with the position in the table as the enumerator's value. ShopItemFromJson() checks the members
 * one after another and gives up on the entry at the first fault, after logging its id.
 */
#include "progression/ShopItemData.h"

#include <array>
#include <nlohmann/json.hpp>

#include "engine/Logger.h"
#include "progression/Achievement.h"

namespace doz {

namespace {
// The order must follow the values of ShopItemType, because the index is cast straight to the
// enumerator; the same holds for the two tables below. Swapping two names would silently change
// what the catalogue means.
constexpr std::array<std::string_view, ShopItemTypeCount> kTypeNames = {"Hat",   "Hair",  "Outerwear",
                                                                        "Pants", "Shoes", "Weapon"};
constexpr std::array<std::string_view, 5> kBodyPartNames = {"None", "Torso", "Pelvis", "Legs", "Foot"};
constexpr std::array<std::string_view, AchievementTypeCount> kAchievementNames = {"GAME_START", "ZOMBIE_KILLS",
                                                                                  "LIFT_PARTS", "KEYS"};

template <class E, size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& names, E value) {
  // A value cast from an outside number may lie beyond the table; it gives an empty name instead
  // of reading past the end.
  int i = static_cast<int>(value);
  return i >= 0 && i < static_cast<int>(N) ? names[i] : std::string_view();
}
template <class E, size_t N>
std::optional<E> Parse(const std::array<std::string_view, N>& names, std::string_view name) {
  // The match is exact, case included: "Shoes" is found at index 4 and becomes
  // ShopItemType::Shoes, while "shoes" gives none.
  for (size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}
}  // namespace

std::string_view ShopItemTypeName(ShopItemType type) { return NameOf(kTypeNames, type); }
std::optional<ShopItemType> ParseShopItemType(std::string_view name) { return Parse<ShopItemType>(kTypeNames, name); }
std::string_view BodyPartName(BodyPart part) { return NameOf(kBodyPartNames, part); }
std::optional<BodyPart> ParseBodyPart(std::string_view name) { return Parse<BodyPart>(kBodyPartNames, name); }
std::string_view AchievementTypeName(AchievementType type) { return NameOf(kAchievementNames, type); }
std::optional<AchievementType> ParseAchievementType(std::string_view name) {
  return Parse<AchievementType>(kAchievementNames, name);
}

std::optional<ShopItemData> ShopItemFromJson(const nlohmann::json& j, Logger& log) {
  auto fail = [&](const char* why) -> std::optional<ShopItemData> {
    // The entry may be faulty in its Id too, or not be an object at all, so the id is checked
    // again here and "?" stands in for it.
    std::string id = j.is_object() && j.contains("Id") && j["Id"].is_string() ? j["Id"].get<std::string>() : "?";
    log.Error("ShopData: item \"{}\" skipped: {}", id, why);
    return std::nullopt;
  };
  if (!j.is_object()) return fail("not an object");
  ShopItemData item;
  if (!j.contains("Id") || !j["Id"].is_string() || j["Id"].get<std::string>().empty()) return fail("no Id");
  item.Id = j["Id"].get<std::string>();
  if (!j.contains("ItemType") || !j["ItemType"].is_string()) return fail("no ItemType");
  auto type = ParseShopItemType(j["ItemType"].get<std::string>());
  if (!type) return fail("unknown ItemType");
  item.ItemType = *type;
  // The list may be absent, which leaves BodyParts empty, but one unknown name in it refuses the
  // whole item.
  if (j.contains("BodyParts")) {
    if (!j["BodyParts"].is_array()) return fail("BodyParts is not a list");
    for (auto& p : j["BodyParts"]) {
      auto part = p.is_string() ? ParseBodyPart(p.get<std::string>()) : std::nullopt;
      if (!part) return fail("unknown body part");
      item.BodyParts.push_back(*part);
    }
  }
  // An absent key keeps the default 0 and counts as success. The value is checked as 64 bits
  // before it is read as int, so 5000000000 is refused rather than cut down. A number written as
  // 2.0 is not an integer to the parser and is refused as well.
  auto readInt = [&](const char* key, int& out) {
    if (!j.contains(key)) return true;
    if (!j[key].is_number_integer() || j[key].get<int64_t>() < 0 || j[key].get<int64_t>() > 1'000'000'000) return false;
    out = j[key].get<int>();
    return true;
  };
  if (!readInt("Price", item.Price)) return fail("Price is not a whole number >= 0");
  if (!readInt("RequiredLevel", item.RequiredLevel)) return fail("RequiredLevel is not a whole number >= 0");
  if (j.contains("Icon") && j["Icon"].is_string()) item.Icon = j["Icon"].get<std::string>();
  // Without a usable key the name is looked up by id: "cap" gives "shopItem_cap". A faulty Icon or
  // NameLocKey does not refuse the item.
  item.NameLocKey = j.contains("NameLocKey") && j["NameLocKey"].is_string() ? j["NameLocKey"].get<std::string>()
                                                                            : "shopItem_" + item.Id;
  return item;
}

}  // namespace doz
