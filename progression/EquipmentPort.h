#pragma once
// What the shop and the rewards ask of the local player's equipment. The
// player's EquipmentManager implements it and registers as its instance, so
// progression never includes the player subsystem.
#include "engine/Component.h"
#include "engine/PersistentInstance.h"
#include "progression/ShopItemData.h"

namespace doz {

class IEquipment : public Component {
 public:
  // Wears the item in its slot and stores the choice.
  virtual void EquipItem(const ShopItemData& item) = 0;
  // The item worn in a slot; null when the slot is empty.
  virtual const ShopItemData* GetSlotItem(ShopItemType type) = 0;

  // The current client's equipment; null when none exists.
  static IEquipment* Instance() { return CurrentInstance<IEquipment>(); }
};

}  // namespace doz
