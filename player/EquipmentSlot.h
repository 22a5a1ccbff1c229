#pragma once
// One slot of the local player's equipment.
#include "progression/ShopItemData.h"

namespace doz {

class EquipmentSlot {
 public:
  explicit EquipmentSlot(ShopItemType slot) : _slot(slot) {}
  ShopItemType Slot() const { return _slot; }
  // The catalogue entry; none when nothing is worn.
  const ShopItemData* Item() const { return _item ? &*_item : nullptr; }
  bool IsEquipped() const { return _item.has_value(); }
  void SetItem(const ShopItemData* item) {
    if (item)
      _item = *item;
    else
      _item.reset();
  }
  void Clear() { _item.reset(); }

 private:
  ShopItemType _slot;
  std::optional<ShopItemData> _item;
};

}  // namespace doz
