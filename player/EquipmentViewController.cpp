/*
 * Puts a list of equipment slots on a character by switching item models, bare body parts and
 * hat-hair objects on and off. The local choice, a map of ids and a preview all become slots and
 * end in the same UpdateView, which handles each slot by itself and then settles the hair against
 * the hat. Item models of a slot missing from the list stay as they were, except that a missing
 * hat counts as no hat.
 */
#include "player/EquipmentViewController.h"

#include <algorithm>
#include <cctype>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "player/EquipmentManager.h"
#include "player/EquipmentView.h"
#include "player/PlayerAttacker.h"
#include "player/WeaponView.h"
#include "progression/ShopDataManager.h"

namespace doz {

void EquipmentViewController::UpdateLocalView() {
  if (EquipmentManager* eq = app().GetInstance<EquipmentManager>()) UpdateView(eq->GetAllSlots());
}

void EquipmentViewController::UpdateView(const std::map<ShopItemType, std::string>& equipData) {
  App::CurrentScope scope(app());
  std::vector<EquipmentSlot> slots;
  for (auto& [type, id] : equipData) {
    EquipmentSlot slot(type);
    slot.SetItem(ShopDataManager::ShopData().GetItem(id));
    slots.push_back(std::move(slot));
  }
  UpdateView(slots);
}

void EquipmentViewController::UpdateView(const std::vector<EquipmentSlot>& slots) {
  const EquipmentSlot* hair = nullptr;
  const EquipmentSlot* hat = nullptr;
  for (const auto& s : slots) {
    if (s.Slot() == ShopItemType::Hair && !hair) hair = &s;
    if (s.Slot() == ShopItemType::Hat && !hat) hat = &s;
  }
  for (const auto& s : slots) {
    if (!s.IsEquipped()) {
      DisableSlotItems(s.Slot());
      // An emptied slot bares the body again: without pants, legs and pelvis come back.
      EnableBodyParts(GetBodyParts(s.Slot()), true);
    } else if (s.Slot() == ShopItemType::Weapon) {
      SetWeapon(s.Item()->Id);
    } else {
      SetWear(*s.Item());
    }
  }
  // No index equals -1, so that value hides them all.
  auto showHatHairs = [&](int only) {
    for (size_t i = 0; i < _hatHairs.size(); ++i)
      if (GameObject* go = _hatHairs[i].Get()) go->SetActive(static_cast<int>(i) == only);
  };
  // A list with no hat slot at all also counts as bareheaded; SetItemView relies on this when it
  // previews hair.
  if (!hat || !hat->IsEquipped()) {
    DisableSlotItems(ShopItemType::Hat);
    showHatHairs(-1);
  } else if (!hair || !hair->IsEquipped()) {
    showHatHairs(-1);
  } else {
    const std::string& id = hair->Item()->Id;
    // Must come after the loop, where SetWear switched this same hair model on.
    EnableView(id, false);
    // The hair's last digit picks the hat-hair; anything else leaves them as they are.
    if (!id.empty() && std::isdigit(static_cast<unsigned char>(id.back()))) {
      // "hair01_01" gives 1 and so shows index 0; a final 0 gives index -1 and changes nothing.
      int n = id.back() - '0';
      if (n - 1 >= 0 && n - 1 < static_cast<int>(_hatHairs.size())) showHatHairs(n - 1);
    }
  }
}

// Previews one item over the local player's current choice, working on copies so the manager's
// slots stay unchanged. The slot's own entry is left out and replaced by the preview; for hair the
// hat is left out too, or it would hide the hair being looked at. An unknown id shows the slot
// empty.
void EquipmentViewController::SetItemView(ShopItemType slot, const std::string& id) {
  App::CurrentScope scope(app());
  std::vector<EquipmentSlot> slots;
  if (EquipmentManager* eq = app().GetInstance<EquipmentManager>())
    for (const auto& s : eq->GetAllSlots()) {
      if (s.Slot() == slot || (slot == ShopItemType::Hair && s.Slot() == ShopItemType::Hat)) continue;
      slots.push_back(s);
    }
  EquipmentSlot preview(slot);
  preview.SetItem(ShopDataManager::ShopData().GetItem(id));
  slots.push_back(std::move(preview));
  UpdateView(slots);
}

void EquipmentViewController::SetWeapon(const std::string& id) {
  for (auto& w : _weaponViews)
    if (WeaponView* view = w.Get()) view->UpdateView(id);
  // On a character the equipped weapon is also the one that strikes.
  if (PlayerAttacker* attacker = gameObject().GetComponentInParent<PlayerAttacker>()) attacker->SelectWeapon(id);
}

void EquipmentViewController::SetWear(const ShopItemData& itemData) {
  // The slot's models are all hidden first, because EnableView touches only the one it is given.
  DisableSlotItems(itemData.ItemType);
  EnableBodyParts(itemData.BodyParts, false);
  EnableView(itemData.Id, true);
  // Shorts cover the pelvis only: the legs show again.
  if (itemData.BodyParts.size() == 1 && itemData.BodyParts[0] == BodyPart::Pelvis)
    EnableBodyParts({BodyPart::Legs}, true);
}

void EquipmentViewController::DisableSlotItems(ShopItemType slot) {
  for (auto& e : _equipmentViews)
    if (EquipmentView* view = e.Get(); view && view->Slot() == slot) view->Enable(false);
}

void EquipmentViewController::EnableBodyParts(const std::vector<BodyPart>& parts, bool enable) {
  for (auto& b : _bodyParts)
    if (BodyPartView* view = b.Get(); view && std::find(parts.begin(), parts.end(), view->GetBodyPart()) != parts.end())
      view->Enable(enable);
}

// Lists what an emptied slot must bare; hat, hair and weapon cover nothing.
std::vector<BodyPart> EquipmentViewController::GetBodyParts(ShopItemType slot) {
  switch (slot) {
    case ShopItemType::Outerwear: return {BodyPart::Torso};
    case ShopItemType::Pants: return {BodyPart::Legs, BodyPart::Pelvis};
    case ShopItemType::Shoes: return {BodyPart::Foot};
    default: return {};
  }
}

void EquipmentViewController::EnableView(const std::string& id, bool enable) {
  const auto& children = transform().children();
  // Adding to i, not subtracting from the unsigned size, keeps the bound from wrapping when there
  // are no children.
  for (size_t i = 0; i + 1 < children.size(); ++i)
    if (children[i]->gameObject().name() == id) {
      children[i]->gameObject().SetActive(enable);
      return;
    }
}

}  // namespace doz
