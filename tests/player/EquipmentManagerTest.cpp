/*
 * Checks how the equipment manager loads, changes and saves what a profile wears. The manager
 * reads the stored ids when it is added to an object, so a test that needs a certain stored id
 * must write it first. EquipItem changes the slots and stores them, and the tests read the result
 * back from the client's store. The manager is also reached through a shared Instance, which stays
 * with the first one made.
 */
#include <gtest/gtest.h>

#include "player/EquipmentManager.h"
#include "progression/ShopDataManager.h"
#include "tests/support/ProfileClient.h"

namespace doz::test {
namespace {

TEST(EquipmentManager, FreshProfileWearsTheDefaults) {
  ProfileClient c;
  auto& eq = c.app().CreateGameObject("Equipment").AddComponent<EquipmentManager>();
  EXPECT_EQ(EquipmentManager::Instance(), &eq);
  ASSERT_EQ(eq.GetAllSlots().size(), 6u);
  EXPECT_FALSE(eq.GetSlot(ShopItemType::Hat)->IsEquipped());
  const std::pair<ShopItemType, const char*> want[] = {{ShopItemType::Hair, "hair01_01"},
                                                       {ShopItemType::Outerwear, "trshirt01"},
                                                       {ShopItemType::Pants, "pants01"},
                                                       {ShopItemType::Shoes, "boots01"},
                                                       {ShopItemType::Weapon, "axe_0"}};
  for (auto [slot, id] : want) {
    ASSERT_NE(eq.GetSlotItem(slot), nullptr) << id;
    EXPECT_EQ(eq.GetSlotItem(slot)->Id, id);
  }
  // The enum value doubles as the index into the slot list, so reordering either one alone breaks
  // the lookup.
  for (int s = 0; s < ShopItemTypeCount; ++s) EXPECT_EQ(eq.GetAllSlots()[s].Slot(), static_cast<ShopItemType>(s));
}

TEST(EquipmentManager, EquippingAHairTakesTheHatOffAndStoresEverySlot) {
  ProfileClient c;
  auto& eq = c.app().CreateGameObject("Equipment").AddComponent<EquipmentManager>();
  eq.EquipItem(*ShopDataManager::ShopData().GetItem("panama01"));
  EXPECT_EQ(c.app().Store().GetString("EqSlotHat"), "panama01");
  eq.EquipItem(*ShopDataManager::ShopData().GetItem("hair03_02"));
  EXPECT_FALSE(eq.GetSlot(ShopItemType::Hat)->IsEquipped());
  // Taking the hat off still writes its key, so a stored empty slot differs from one that was
  // never saved, for which the fallback would come back.
  EXPECT_TRUE(c.app().Store().HasKey("EqSlotHat"));
  EXPECT_EQ(c.app().Store().GetString("EqSlotHat", "x"), "");
  EXPECT_EQ(c.app().Store().GetString("EqSlotHair"), "hair03_02");
  EXPECT_EQ(c.app().Store().GetString("EqSlotWeapon"), "axe_0");
  // Equipping must finish its writes itself and leave nothing waiting for a later save.
  EXPECT_FALSE(c.app().Store().HasPendingWrites());
}

TEST(EquipmentManager, AnUnknownStoredIdLeavesItsSlotEmpty) {
  ProfileClient c;
  EquipmentManager::SetEquippedItemId(ShopItemType::Pants, "pants_from_an_old_version");
  auto& eq = c.app().CreateGameObject("Equipment").AddComponent<EquipmentManager>();
  EXPECT_FALSE(eq.GetSlot(ShopItemType::Pants)->IsEquipped());
  // Saving writes the slot's default for the empty slot.
  eq.SaveEquippedItems();
  EXPECT_EQ(c.app().Store().GetString("EqSlotPants"), "pants01");
}

TEST(EquipmentManager, ALaterDuplicateRemovesItself) {
  ProfileClient c;
  auto& first = c.app().CreateGameObject("Equipment").AddComponent<EquipmentManager>();
  GameObject& second = c.app().CreateGameObject("Equipment2");
  second.AddComponent<EquipmentManager>();
  // The duplicate is checked after a frame has run, while the first manager must still be the
  // Instance.
  c.app().Tick(0.02f);
  EXPECT_EQ(EquipmentManager::Instance(), &first);
  EXPECT_EQ(c.app().Find("Equipment2"), nullptr);
}

}  // namespace
}  // namespace doz::test
