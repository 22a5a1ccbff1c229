#pragma once
// Dresses a character model from a list of slots: the local model in the
// menus and lobby, every player's character in the match (from its view
// data). Its children are the item models, each named exactly by its catalogue
// id; the last child is the body and is never taken for an item.
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "player/EquipmentSlot.h"

namespace doz {

class BodyPartView;
class EquipmentView;
class WeaponView;

class EquipmentViewController : public Component {
 public:
  // Configuration.
  std::vector<Ref<WeaponView>> _weaponViews;
  // Hair that fits under a hat, in order: "hair.._01" wears the first.
  std::vector<Ref<GameObject>> _hatHairs;
  std::vector<Ref<BodyPartView>> _bodyParts;
  std::vector<Ref<EquipmentView>> _equipmentViews;

  void UpdateLocalView();
  // Slot type -> item id; an empty or unknown id leaves its slot empty.
  void UpdateView(const std::map<ShopItemType, std::string>& equipData);
  void UpdateView(const std::vector<EquipmentSlot>& slots);
  void SetItemView(ShopItemType slot, const std::string& id);
  void SetWeapon(const std::string& id);
  void SetWear(const ShopItemData& itemData);
  void DisableSlotItems(ShopItemType slot);
  void EnableBodyParts(const std::vector<BodyPart>& parts, bool enable);
  static std::vector<BodyPart> GetBodyParts(ShopItemType slot);
  void EnableView(const std::string& id, bool enable);
};

}  // namespace doz
