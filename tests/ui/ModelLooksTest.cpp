// A model spot dresses the character displays under its model: a shop
// preview shows the item in its slot, and the boost signs follow the boosts.
#include <gtest/gtest.h>

#include "content/ModelLooks.h"
#include "player/BoostViewController.h"
#include "player/EquipmentView.h"
#include "player/EquipmentViewController.h"
#include "tests/support/TestClient.h"
#include "ui/InterfaceModelSpot.h"

namespace doz::test {
namespace {

TEST(ModelLooks, ASpotsPreviewAndBoostsReachTheModelsDisplays) {
  TestClient client({.name = "looks"});
  App& app = client.app();
  GameObject& spotObject = app.CreateGameObject("Spot");
  auto& spot = spotObject.AddComponent<InterfaceModelSpot>();
  GameObject& model = app.CreateGameObject("Model");
  model.transform().SetParent(&spotObject.transform(), false);
  model.AddComponent<ModelLooks>();
  spot.playerModel = &model;

  auto& equipment = model.AddComponent<EquipmentViewController>();
  for (const char* id : {"baseball01", "panama01"}) {
    GameObject& item = app.CreateGameObject(id);
    item.transform().SetParent(&model.transform(), false);
    item.AddComponent<EquipmentView>()._slot = ShopItemType::Hat;
    item.SetActive(false);
    equipment._equipmentViews.emplace_back(item.GetComponent<EquipmentView>());
  }
  GameObject& body = app.CreateGameObject("Body");
  body.transform().SetParent(&model.transform(), false);
  GameObject& signs = app.CreateGameObject("Boosts");
  signs.transform().SetParent(&model.transform(), false);
  auto& boosts = signs.AddComponent<BoostViewController>();
  GameObject& armor = app.CreateGameObject("ArmorView");
  armor.SetActive(false);
  boosts._armorView = &armor;

  spot.SetEquipView(ShopItemType::Hat, "panama01");
  EXPECT_TRUE(model.transform().Find("panama01")->gameObject().activeSelf());
  EXPECT_FALSE(model.transform().Find("baseball01")->gameObject().activeSelf());
  spot.UpdateView({BoostType::Armor}, {{ShopItemType::Hat, "baseball01"}});
  EXPECT_TRUE(model.transform().Find("baseball01")->gameObject().activeSelf());
  EXPECT_FALSE(model.transform().Find("panama01")->gameObject().activeSelf());
  EXPECT_TRUE(armor.activeSelf());
  spot.UpdateView({}, {});
  EXPECT_FALSE(armor.activeSelf());
}

}  // namespace
}  // namespace doz::test
