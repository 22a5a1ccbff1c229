// A model spot dresses the character displays under its model: a shop
// preview shows the item in its slot, and the boost signs follow the boosts.
// The menu's stage wears the match character's own look, lit and seen by the
// menu's camera.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "common/Types.h"
#include "content/Content.h"
#include "content/LootboxModel.h"
#include "content/ModelLooks.h"
#include "engine/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "player/BoostViewController.h"
#include "player/EquipmentManager.h"
#include "player/EquipmentView.h"
#include "player/EquipmentViewController.h"
#include "progression/Lootbox.h"
#include "progression/ShopDataManager.h"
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

InterfaceModelsManager* StandOf(App& app, const std::string& name) {
  for (InterfaceModelsManager* stand : app.FindObjectsOfType<InterfaceModelsManager>(true))
    if (stand->gameObject().name() == name) return stand;
  return nullptr;
}

bool Shows(GameObject& model, const std::string& path) {
  Transform* t = model.transform().Find(path);
  return t && t->gameObject().activeSelf();
}

TEST(ModelLooks, TheMenuStagesFiguresWearTheMatchCharactersLookAndStandLit) {
  TestClient client({.name = "stage", .seed = 3, .fixedFrameTime = 0.02f});
  App& app = client.app();
  RegisterContent(app);
  UseScreens(app);
  app.Scenes().LoadScene("Menu");
  for (int i = 0; i < 3; ++i) app.Tick();
  App::CurrentScope scope(app);

  // The menu's eye, and lamps on every stand.
  GameObject* eye = app.Find("MenuCamera");
  ASSERT_NE(eye, nullptr);
  EXPECT_NE(eye->GetComponent<Camera>(), nullptr);
  for (const char* name : {"StartModels", "ShopModels", "LobbyModels"}) {
    InterfaceModelsManager* stand = StandOf(app, name);
    ASSERT_NE(stand, nullptr) << name;
    int lamps = 0;
    for (Light* l : stand->gameObject().GetComponentsInChildren<Light>(true)) lamps += l->intensity() > 0;
    EXPECT_GE(lamps, 2) << name;
    // The camera's place looks at the stand's figures.
    Transform& holder = stand->CamPositionHolder()->transform();
    Vec3 toFigures = stand->transform().position() + Vec3(0, 1, 0) - holder.position();
    EXPECT_GT(glm::dot(holder.forward(), glm::normalize(toFigures)), 0.9f) << name;
  }

  // The player's own figure wears his equipment: a hat he put on, the weapon he chose on his back.
  InterfaceModelSpot& own = *StandOf(app, "StartModels")->GetSpot(0);
  GameObject& model = *own.playerModel.Get();
  EquipmentManager* equipment = EquipmentManager::Instance();
  ASSERT_NE(equipment, nullptr);
  equipment->EquipItem(*ShopDataManager::ShopData().GetItem("panama01"));
  equipment->EquipItem(*ShopDataManager::ShopData().GetItem("bat_0"));
  own.UpdateViewLocal();
  EXPECT_TRUE(Shows(model, "Model/panama01"));
  EXPECT_FALSE(Shows(model, "Model/baseball01"));
  EXPECT_TRUE(Shows(model, "Model/trshirt01")) << "the default top";
  EXPECT_TRUE(Shows(model, "Model/Body/Head"));
  EXPECT_TRUE(Shows(model, "BackHolder"));
  EXPECT_TRUE(Shows(model, "BackHolder/bat_0"));
  EXPECT_FALSE(Shows(model, "BackHolder/axe_0"));
  EXPECT_FALSE(Shows(model, "HandHolder"));
  // Ready: the weapon goes to the hands.
  own.SetReady(true);
  EXPECT_FALSE(Shows(model, "BackHolder"));
  EXPECT_TRUE(Shows(model, "HandHolder"));
  EXPECT_TRUE(Shows(model, "HandHolder/bat_0"));
  // The figure is drawn: its pieces carry meshes.
  EXPECT_GT(model.GetComponentsInChildren<MeshRenderer>(true).size(), 5u);

  // The shop's figure previews one item; a lobby seat wears what its player sent, with his boosts.
  InterfaceModelSpot& shop = *StandOf(app, "ShopModels")->GetSpot(0);
  shop.SetEquipView(ShopItemType::Outerwear, "sweatshirt01");
  EXPECT_TRUE(Shows(*shop.playerModel.Get(), "Model/sweatshirt01"));
  // Under the worn hat (panama01) a previewed hair shows as it would be worn: without the hat.
  shop.UpdateViewLocal();
  EXPECT_TRUE(Shows(*shop.playerModel.Get(), "Model/panama01"));
  shop.SetEquipView(ShopItemType::Hair, "hair02_01");
  EXPECT_FALSE(Shows(*shop.playerModel.Get(), "Model/panama01")) << "the hat is off for the hair's preview";
  EXPECT_TRUE(Shows(*shop.playerModel.Get(), "Model/hair02_01"));
  InterfaceModelSpot& seat = *StandOf(app, "LobbyModels")->GetSpot(3);
  seat.ShowModel(3);
  seat.UpdateView({BoostType::Armor}, {{ShopItemType::Pants, "shorts01"}, {ShopItemType::Weapon, "machete_0"}});
  GameObject& seated = *seat.playerModel.Get();
  EXPECT_TRUE(Shows(seated, "Model/shorts01"));
  EXPECT_TRUE(Shows(seated, "BackHolder/machete_0"));
  EXPECT_TRUE(Shows(seated, "Boosts/ArmorView"));
  EXPECT_FALSE(Shows(seated, "Model/pants01"));

  // The start stand's second figure is the Dozivaduv's.
  InterfaceModelSpot& monster = *StandOf(app, "StartModels")->GetSpot(1);
  EXPECT_NE(monster.playerModel->transform().Find("Head"), nullptr);
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

// The opening view's chest: it shakes, then its lid flips back and the glow
// comes up; closing lowers the lid again. It has a camera of its own.
TEST(LootboxView, OpeningShakesThenOpensTheLidAndClosingShutsIt) {
  TestClient client({.name = "lootbox", .fixedFrameTime = 0.02f});
  App& app = client.app();
  App::CurrentScope scope(app);
  GameObject& holder = app.CreateGameObject("OpenLootboxHolder");
  Lootbox& box = BuildLootboxView(app, holder, {-30, 0, 0});
  EXPECT_NE(holder.GetComponentInChildren<Camera>(), nullptr);
  auto* motion = box.GetComponent<LootboxMotion>();
  ASSERT_NE(motion, nullptr);
  app.Tick();
  box.Open();
  for (int i = 0; i < 10; ++i) app.Tick();  // 0.2 s: still shaking
  EXPECT_FLOAT_EQ(motion->LidAngle(), 0);
  for (int i = 0; i < 40; ++i) app.Tick();
  EXPECT_FLOAT_EQ(motion->LidAngle(), LootboxMotion::OpenAngle);
  EXPECT_GT(motion->glow->intensity(), 1.0f);
  box.Close();
  for (int i = 0; i < 30; ++i) app.Tick();
  EXPECT_FLOAT_EQ(motion->LidAngle(), 0);
  EXPECT_FLOAT_EQ(motion->glow->intensity(), 0);
}

}  // namespace
}  // namespace doz::test
