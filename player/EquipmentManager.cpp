#include "player/EquipmentManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/KeyValueStore.h"
#include "engine/PersistentInstance.h"
#include "progression/ShopDataManager.h"

namespace doz {

EquipmentManager* EquipmentManager::Instance() { return CurrentInstance<EquipmentManager>(); }

void EquipmentManager::Awake() {
  if (!ClaimPersistentInstance(*this)) return;
  app().SetInstance<IEquipment>(this);
  App::CurrentScope scope(app());
  _slots.clear();
  for (int s = 0; s < ShopItemTypeCount; ++s) {
    auto type = static_cast<ShopItemType>(s);
    EquipmentSlot slot(type);
    // An id the catalogue does not know leaves the slot empty.
    slot.SetItem(ShopDataManager::ShopData().GetItem(GetEquippedItemId(type)));
    _slots.push_back(std::move(slot));
  }
}

void EquipmentManager::OnDestroy() {
  app().ClearInstance<EquipmentManager>(this);
  app().ClearInstance<IEquipment>(this);
}

void EquipmentManager::EquipItem(const ShopItemData& item) {
  if (EquipmentSlot* slot = GetSlot(item.ItemType)) slot->SetItem(&item);
  // A hair style is chosen to be seen: it takes the hat off.
  if (item.ItemType == ShopItemType::Hair)
    if (EquipmentSlot* hat = GetSlot(ShopItemType::Hat)) hat->Clear();
  SaveEquippedItems();
}

void EquipmentManager::SaveEquippedItems() {
  // One durable commit for all the slots, not one per slot.
  KeyValueStore& store = app().Store();
  for (auto& slot : _slots)
    store.SetString(SlotKey(slot.Slot()), slot.Item() ? slot.Item()->Id : GetDefaultItemId(slot.Slot()));
  (void)store.Save();  // a refusal is logged by the store
}

EquipmentSlot* EquipmentManager::GetSlot(ShopItemType type) {
  for (auto& s : _slots)
    if (s.Slot() == type) return &s;
  return nullptr;
}

const ShopItemData* EquipmentManager::GetSlotItem(ShopItemType type) {
  EquipmentSlot* s = GetSlot(type);
  return s ? s->Item() : nullptr;
}

std::string EquipmentManager::SlotKey(ShopItemType slot) { return "EqSlot" + std::string(ShopItemTypeName(slot)); }

std::string EquipmentManager::GetEquippedItemId(ShopItemType slot) {
  return App::Current().Store().GetString(SlotKey(slot), GetDefaultItemId(slot));
}

void EquipmentManager::SetEquippedItemId(ShopItemType slot, const std::string& itemId) {
  KeyValueStore& store = App::Current().Store();
  store.SetString(SlotKey(slot), itemId);
  (void)store.Save();  // a refusal is logged by the store
}

std::string EquipmentManager::GetDefaultItemId(ShopItemType slot) {
  switch (slot) {
    case ShopItemType::Hat: return "";
    case ShopItemType::Hair: return "hair01_01";
    case ShopItemType::Outerwear: return "trshirt01";
    case ShopItemType::Pants: return "pants01";
    case ShopItemType::Shoes: return "boots01";
    case ShopItemType::Weapon: return "axe_0";
  }
  return "";
}

}  // namespace doz
