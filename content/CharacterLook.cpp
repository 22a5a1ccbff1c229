/*
 * Builds a human's visible body out of primitives. FromCatalogue first sorts the shop's items into
 * garments and weapon ids; BuildCharacterLook then turns that data into a tree of pieces under the
 * given root. Garments, hat hairs, the mask and the boost signs start inactive, and the equipment,
 * weapon and boost components receive references to their pieces so that they can switch them. The
 * returned struct holds plain pointers into that tree and owns nothing.
 */
#include "content/CharacterLook.h"

#include <algorithm>
#include <cctype>
#include <glm/geometric.hpp>

#include "content/Builders.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "player/BoostViewController.h"
#include "player/EquipmentView.h"
#include "player/EquipmentViewController.h"
#include "player/WeaponData.h"
#include "player/WeaponView.h"
#include "progression/ShopDataManager.h"

namespace doz {

namespace {

using build::Mesh;
using build::Piece;

// Where a garment sits on the body and what shape it has.
void WearLook(GameObject& go, const ShopItemData& item) {
  // The material follows from the catalogue id: an item "hat_1" is drawn with "Item_hat_1".
  std::string material = "Item_" + item.Id;
  switch (item.ItemType) {
    case ShopItemType::Hat:
      Mesh(go, PrimitiveMesh::Cylinder, Vec3(0.36f, 0.14f, 0.36f), material, Vec3(0, 1.78f, 0));
      break;
    case ShopItemType::Hair:
      Mesh(go, PrimitiveMesh::Sphere, Vec3(0.34f, 0.22f, 0.34f), material, Vec3(0, 1.74f, -0.02f));
      break;
    case ShopItemType::Outerwear:
      Mesh(go, PrimitiveMesh::Box, Vec3(0.5f, 0.6f, 0.3f), material, Vec3(0, 1.25f, 0));
      break;
    case ShopItemType::Pants: {
      // Pants that cover a single body part are shorts. Both lengths hang from a waist at 0.95,
      // because the centre is 0.95 - h/2: long ones (0.85) centre at 0.525 and end at 0.10, shorts
      // (0.35) centre at 0.775 and end at 0.60.
      bool shorts = item.BodyParts.size() == 1;
      float h = shorts ? 0.35f : 0.85f;
      Mesh(go, PrimitiveMesh::Box, Vec3(0.44f, h, 0.26f), material, Vec3(0, 0.95f - h / 2, 0));
      break;
    }
    case ShopItemType::Shoes:
      Mesh(go, PrimitiveMesh::Box, Vec3(0.44f, 0.12f, 0.32f), material, Vec3(0, 0.06f, 0.03f));
      break;
    case ShopItemType::Weapon: break;
  }
}

void WeaponLook(GameObject& go, const std::string& id) {
  // The box is 0.8 long and centred 0.35 ahead, so it runs from -0.05 to 0.75 along z and the
  // holder's origin lies near its rear end, at the grip.
  Mesh(go, PrimitiveMesh::Box, Vec3(0.08f, 0.08f, 0.8f), "Item_" + id, Vec3(0, 0, 0.35f));
}

}  // namespace

Result<CharacterLookData> CharacterLookData::FromCatalogue(App& app, const WeaponTable* weapons) {
  // ShopData() takes no app, so the scope makes this one current until the function returns.
  App::CurrentScope scope(app);
  CharacterLookData data;
  for (const ShopItemData& item : ShopDataManager::ShopData().Items()) {
    if (item.ItemType != ShopItemType::Weapon) {
      data.wear.push_back(item);
      // The last digit of a hair id counts towards the number of hat hairs, and the highest one
      // wins: ids ending in 1, 3 and 2 give 3. One character is read, so the count stays at 9 or
      // below. The cast is needed because isdigit is undefined for negative char values.
      if (item.ItemType == ShopItemType::Hair && !item.Id.empty() &&
          std::isdigit(static_cast<unsigned char>(item.Id.back())))
        data.hatHairs = std::max(data.hatHairs, item.Id.back() - '0');
      continue;
    }
    // Without a table the check is skipped. With one, the first weapon it lacks ends the whole
    // call, so a caller gets complete data or a reason, not a shortened list.
    if (weapons && !weapons->Find(item.Id))
      return Failure("config/weapons has no entry for the catalogue weapon \"" + item.Id + "\"");
    data.weaponIds.push_back(item.Id);
  }
  return data;
}

// The root's layer must be set before this call, since it passes down from parent to child as the
// pieces are created.
CharacterLook BuildCharacterLook(App& app, Transform& root, const CharacterLookData& data) {
  CharacterLook out;

  // --- the item models by id, then the bare body (the last child) ---
  GameObject& model = Piece(app, root, "Model");
  auto& equip = model.AddComponent<EquipmentViewController>();
  for (const ShopItemData& item : data.wear) {
    GameObject& go = Piece(app, model.transform(), item.Id);
    go.AddComponent<EquipmentView>()._slot = item.ItemType;
    WearLook(go, item);
    go.SetActive(false);
    equip._equipmentViews.emplace_back(go.GetComponent<EquipmentView>());
  }
  GameObject& body = Piece(app, model.transform(), "Body");
  struct Part {
    const char* name;
    BodyPart part;
    Vec3 size, center;
  };
  // The boxes stack up from the floor at y 0: foot to 0.10, legs 0.105 to 0.655, pelvis 0.65 to
  // 0.95, torso 0.96 to 1.54. Garments are cut slightly larger so that they enclose them:
  // outerwear is 0.5 wide around a torso of 0.46.
  for (const Part& p : {Part{"Torso", BodyPart::Torso, Vec3(0.46f, 0.58f, 0.26f), Vec3(0, 1.25f, 0)},
                        Part{"Pelvis", BodyPart::Pelvis, Vec3(0.42f, 0.3f, 0.24f), Vec3(0, 0.8f, 0)},
                        Part{"Legs", BodyPart::Legs, Vec3(0.4f, 0.55f, 0.22f), Vec3(0, 0.38f, 0)},
                        Part{"Foot", BodyPart::Foot, Vec3(0.4f, 0.1f, 0.28f), Vec3(0, 0.05f, 0.03f)}}) {
    GameObject& go = Piece(app, body.transform(), p.name);
    go.AddComponent<BodyPartView>()._bodyPart = p.part;
    Mesh(go, PrimitiveMesh::Box, p.size, "Skin", p.center);
    equip._bodyParts.emplace_back(go.GetComponent<BodyPartView>());
  }
  // Eyes and mask are children of the head, so their offsets count from its centre at 1.68; the
  // eyes end up at 1.71.
  GameObject& head = Piece(app, body.transform(), "Head", Vec3(0, 1.68f, 0));
  Mesh(head, PrimitiveMesh::Sphere, Vec3(0.3f), "Skin");
  GameObject& eyes = Piece(app, head.transform(), "Eyes", Vec3(0, 0.03f, 0.13f));
  Mesh(eyes, PrimitiveMesh::Box, Vec3(0.16f, 0.04f, 0.03f), "Character_Eye");
  for (int i = 0; i < data.hatHairs; ++i) {
    // Names count from 1 and the list from 0, so HatHair1 is _hatHairs[0]. Each further one sits
    // 0.02 deeper (-0.10, -0.12, ...).
    GameObject& go = Piece(app, body.transform(), "HatHair" + std::to_string(i + 1));
    Mesh(go, PrimitiveMesh::Box, Vec3(0.32f, 0.12f, 0.2f), "Character_Hair_Hat", Vec3(0, 1.64f, -0.1f - 0.02f * i));
    go.SetActive(false);
    equip._hatHairs.emplace_back(&go);
  }
  GameObject& mask = Piece(app, head.transform(), "SmileMask", Vec3(0, 0, 0.14f));
  Mesh(mask, PrimitiveMesh::Cylinder, Vec3(0.28f, 0.03f, 0.28f), "Character_Mask");
  // The cylinder is thin along its y axis; a quarter turn about x makes the flat side face forward
  // like a mask.
  mask.transform().SetLocalRotation(Rotation::Euler(90, 0, 0));
  mask.SetActive(false);

  // --- every catalogue weapon in the hand and on the back; the look picks one ---
  GameObject& hand = Piece(app, root, "HandHolder", Vec3(0.35f, 1.0f, 0.25f));
  auto& handView = hand.AddComponent<WeaponView>();
  GameObject& back = Piece(app, root, "BackHolder", Vec3(0, 1.3f, -0.2f));
  auto& backView = back.AddComponent<WeaponView>();
  // Both copies of a weapon are added in the same pass, so an index means the same weapon in the
  // hand's list and in the back's.
  for (const std::string& id : data.weaponIds) {
    GameObject& held = Piece(app, hand.transform(), id);
    WeaponLook(held, id);
    // If the catalogue has no DefaultWeaponId, no weapon starts out active.
    held.SetActive(id == DefaultWeaponId);
    handView._weaponList.emplace_back(&held);
    GameObject& carried = Piece(app, back.transform(), id);
    WeaponLook(carried, id);
    // Across the back, the blade up over the shoulder.
    carried.transform().SetLocalRotation(Rotation::LookRotation(glm::normalize(Vec3(0.6f, 1, 0)), Vec3(0, 0, -1)));
    carried.SetActive(id == DefaultWeaponId);
    backView._weaponList.emplace_back(&carried);
  }
  equip._weaponViews = {&handView, &backView};

  // --- boost signs ---
  GameObject& boosts = Piece(app, root, "Boosts");
  auto& bv = boosts.AddComponent<BoostViewController>();
  struct Sign {
    const char* name;
    Ref<GameObject>* slot;
    PrimitiveMesh mesh;
    Vec3 size, at;
  };
  // Each row carries the address of the component field it fills, so a new sign needs one row here
  // and a field in BoostViewController.
  for (const Sign& s :
       {Sign{"WeaponFx", &bv._weaponFx, PrimitiveMesh::Sphere, Vec3(0.25f), Vec3(0.35f, 1.0f, 0.6f)},
        Sign{"ArmorView", &bv._armorView, PrimitiveMesh::Box, Vec3(0.55f, 0.5f, 0.34f), Vec3(0, 1.25f, 0)},
        Sign{"RegenFx", &bv._regenFx, PrimitiveMesh::Cylinder, Vec3(1.0f, 0.05f, 1.0f), Vec3(0, 0.05f, 0)},
        Sign{"VampireFx", &bv._vampireFx, PrimitiveMesh::Sphere, Vec3(0.2f), Vec3(-0.3f, 1.9f, 0)},
        Sign{"MoneySpider", &bv._moneySpiderView, PrimitiveMesh::Sphere, Vec3(0.18f), Vec3(0.3f, 1.6f, -0.2f)},
        Sign{"ExpDrone", &bv._expDroneView, PrimitiveMesh::Box, Vec3(0.2f, 0.08f, 0.2f), Vec3(-0.4f, 2.1f, 0)}}) {
    GameObject& go = Piece(app, boosts.transform(), s.name, s.at);
    Mesh(go, s.mesh, s.size, "Boost_Glow");
    go.SetActive(false);
    *s.slot = &go;
  }

  out.model = &model;
  out.equipment = &equip;
  out.head = &head.transform();
  out.smileMask = &mask;
  out.handHolder = &hand;
  out.hand = &handView;
  out.backHolder = &back;
  out.back = &backView;
  out.boosts = &bv;
  return out;
}

}  // namespace doz
