#pragma once
// The local player's choice of clothes and weapon, one slot per item type,
// kept in the store under "EqSlot" + type name. One instance per client; it
// survives scene loads and a later duplicate removes itself.
#include <string>
#include <vector>

#include "player/EquipmentSlot.h"
#include "progression/EquipmentPort.h"

namespace doz {

class EquipmentManager : public IEquipment {
 public:
  static EquipmentManager* Instance();

  void Awake() override;
  void OnDestroy() override;

  void EquipItem(const ShopItemData& item) override;
  void SaveEquippedItems();

  EquipmentSlot* GetSlot(ShopItemType type);
  const ShopItemData* GetSlotItem(ShopItemType type) override;
  const std::vector<EquipmentSlot>& GetAllSlots() const { return _slots; }

  static std::string GetEquippedItemId(ShopItemType slot);
  static void SetEquippedItemId(ShopItemType slot, const std::string& itemId);
  static std::string GetDefaultItemId(ShopItemType slot);
  static std::string SlotKey(ShopItemType slot);

 private:
  std::vector<EquipmentSlot> _slots;
};

}  // namespace doz
