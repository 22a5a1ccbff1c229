/*
 * Builds the shop catalogue from JSON and answers lookups by type and by id with linear scans.
 * Unreadable entries are skipped, and a missing list gives an empty catalogue.
 */
#include "progression/ShopDataBase.h"

#include <nlohmann/json.hpp>

#include "engine/Logger.h"

namespace doz {

ShopDataBase ShopDataBase::FromJson(const nlohmann::json& j, Logger& log) {
  std::vector<ShopItemData> items;
  if (!j.is_object() || !j.contains("Items") || !j["Items"].is_array()) {
    log.Error("ShopData: no \"Items\" list; the shop is empty");
    return ShopDataBase();
  }
  ShopDataBase base;
  for (auto& e : j["Items"]) {
    auto item = ShopItemFromJson(e, log);
    if (!item) continue;
    // Searches the items added so far, so of two entries with the same id the earlier one stays.
    if (base.GetItem(item->Id)) {
      log.Error("ShopData: item \"{}\" repeated; the first one is kept", item->Id);
      continue;
    }
    base._items.push_back(std::move(*item));
  }
  return base;
}

std::vector<ShopItemData> ShopDataBase::GetItemsOfType(ShopItemType itemType) const {
  std::vector<ShopItemData> out;
  for (auto& i : _items)
    if (i.ItemType == itemType) out.push_back(i);
  return out;
}

// The pointer refers into the catalogue's own vector and is valid only while that is alive and
// unchanged.
const ShopItemData* ShopDataBase::GetItem(std::string_view id) const {
  if (id.empty()) return nullptr;
  for (auto& i : _items)
    if (i.Id == id) return &i;
  return nullptr;
}

}  // namespace doz
