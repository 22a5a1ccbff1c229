// Dressing the character model from slots.
#include <gtest/gtest.h>

#include "player/EquipmentManager.h"
#include "player/EquipmentViewController.h"
#include "progression/ShopDataManager.h"
#include "tests/player/PlayerFixture.h"

namespace doz::test {
namespace {

// A human made straight from its template, without a room, since only the look is tested. The view
// controller sits on a child, so it is searched for below the root.
struct Model {
  App app{AppConfig{.name = "looks", .seed = 1}};
  App::CurrentScope scope{app};
  EquipmentViewController* equip = nullptr;
  Model() {
    RegisterHumanTemplates(app);
    GameObject* go = app.Instantiate(HumanTemplateName);
    equip = go->GetComponentInChildren<EquipmentViewController>(true);
  }
  // The path starts at the view controller's own object. activeSelf reads the part's own switch,
  // whatever the state of its parents.
  bool Shown(const char* path) { return equip->transform().Find(path)->gameObject().activeSelf(); }
  void Wear(std::map<ShopItemType, std::string> m) { equip->UpdateView(m); }
};

// Dresses the same model several times in a row, so each step also checks that the previous
// garment is taken off. Long trousers hide legs and pelvis, shorts only the pelvis, and an empty
// slot brings both back.
TEST(EquipmentView, GarmentsHideTheBodyPartsTheyCoverAndShortsShowTheLegs) {
  Model m;
  m.Wear({{ShopItemType::Pants, "pants01"}, {ShopItemType::Outerwear, "trshirt01"}});
  EXPECT_TRUE(m.Shown("pants01"));
  EXPECT_FALSE(m.Shown("Body/Legs"));
  EXPECT_FALSE(m.Shown("Body/Pelvis"));
  EXPECT_FALSE(m.Shown("Body/Torso"));
  m.Wear({{ShopItemType::Pants, "shorts01"}});
  EXPECT_FALSE(m.Shown("pants01"));
  EXPECT_TRUE(m.Shown("shorts01"));
  EXPECT_FALSE(m.Shown("Body/Pelvis"));
  EXPECT_TRUE(m.Shown("Body/Legs"));
  m.Wear({{ShopItemType::Pants, ""}});
  EXPECT_FALSE(m.Shown("shorts01"));
  EXPECT_TRUE(m.Shown("Body/Pelvis"));
  EXPECT_TRUE(m.Shown("Body/Legs"));
  // An id the catalogue does not know is an empty slot.
  m.Wear({{ShopItemType::Outerwear, "cape_of_nothing"}});
  EXPECT_FALSE(m.Shown("trshirt01"));
  EXPECT_TRUE(m.Shown("Body/Torso"));
}

// Under a hat the full hair is hidden and one short piece stands in for it: hair03_02 gives
// HatHair2. Without the hat the hair itself returns and both pieces go.
TEST(EquipmentView, UnderAHatTheHairsDigitPicksTheHatHair) {
  Model m;
  m.Wear({{ShopItemType::Hat, "panama01"}, {ShopItemType::Hair, "hair03_02"}});
  EXPECT_TRUE(m.Shown("panama01"));
  EXPECT_FALSE(m.Shown("hair03_02"));
  EXPECT_FALSE(m.Shown("Body/HatHair1"));
  EXPECT_TRUE(m.Shown("Body/HatHair2"));
  m.Wear({{ShopItemType::Hat, ""}, {ShopItemType::Hair, "hair01_01"}});
  EXPECT_FALSE(m.Shown("panama01"));
  EXPECT_TRUE(m.Shown("hair01_01"));
  EXPECT_FALSE(m.Shown("Body/HatHair1"));
  EXPECT_FALSE(m.Shown("Body/HatHair2"));
  // A hat with no hair: no hat-hair either.
  m.Wear({{ShopItemType::Hat, "baseball01"}, {ShopItemType::Hair, ""}});
  EXPECT_FALSE(m.Shown("Body/HatHair1"));
}

TEST(EquipmentView, PreviewingAHairTakesTheEquippedHatOff) {
  Model m;
  auto& eq = m.app.CreateGameObject("Equipment").AddComponent<EquipmentManager>();
  eq.EquipItem(*ShopDataManager::ShopData().GetItem("baseball02"));
  // EquipItem fills the manager's slots; this call brings them to the model, so it has to come
  // second.
  m.equip->UpdateLocalView();
  EXPECT_TRUE(m.Shown("baseball02"));
  m.equip->SetItemView(ShopItemType::Hair, "hair02_01");
  EXPECT_FALSE(m.Shown("baseball02"));
  EXPECT_TRUE(m.Shown("hair02_01"));
}

// Axe() gives whichever weapon is equipped, here a bat. Hand and back each hold their own copy of
// a weapon, found by its id, so both holders must switch together.
TEST(EquipmentView, TheEquippedWeaponIsTheOneInTheHandAndOnTheBack) {
  Model m;
  m.Wear({{ShopItemType::Weapon, "bat_0"}});
  PlayerAttacker* a = m.equip->GetComponentInParent<PlayerAttacker>();
  EXPECT_EQ(a->Axe()->gameObject().name(), "bat_0");
  EXPECT_FLOAT_EQ(a->AttackRange(), 3.2f);
  EXPECT_TRUE(a->_handHolder->transform().Find("bat_0")->gameObject().activeSelf());
  EXPECT_FALSE(a->_handHolder->transform().Find("axe_0")->gameObject().activeSelf());
  EXPECT_TRUE(a->_onBackHolder->transform().Find("bat_0")->gameObject().activeSelf());
}

}  // namespace
}  // namespace doz::test
