#pragma once
// The shop catalogue, the read-only resource "ShopData".
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "progression/ShopItemData.h"

namespace doz {

class ShopDataBase {
 public:
  ShopDataBase() = default;
  explicit ShopDataBase(std::vector<ShopItemData> items) : _items(std::move(items)) {}
  // {"Items": [...]}; entries that cannot be read are left out with a log
  // line, as are later entries repeating an id.
  static ShopDataBase FromJson(const nlohmann::json& j, Logger& log);

  std::vector<ShopItemData> GetItemsOfType(ShopItemType itemType) const;
  // The first item with that id; none for an empty id.
  const ShopItemData* GetItem(std::string_view id) const;
  const std::vector<ShopItemData>& Items() const { return _items; }

 private:
  std::vector<ShopItemData> _items;
};

}  // namespace doz
