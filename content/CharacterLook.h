#pragma once
// The look of a human character, built the same for the match's character
// ("Player") and for the menu's model spots, so the stage shows the clothes
// and the weapon the player will wear: the item models by catalogue id under
// the model (each shown by the equipment display), the bare body last, the
// head with its eyes, the hair that fits under a hat, the smile mask, every
// catalogue weapon in the hand and on the back (the look shows one) and the
// boost signs. What a piece is for in the match (weapons that hurt, the
// ragdoll, the name plate) the character's template adds.
#include <string>
#include <vector>

#include "common/Result.h"
#include "common/Types.h"
#include "engine/render/MeshRenderer.h"
#include "progression/ShopItemData.h"

namespace doz {

class App;
class BoostViewController;
class EquipmentViewController;
class GameObject;
class Transform;
class WeaponTable;
class WeaponView;

struct CharacterLookData {
  std::vector<ShopItemData> wear;      // every catalogue item but the weapons, in catalogue order
  std::vector<std::string> weaponIds;  // catalogue weapons, in catalogue order
  int hatHairs = 0;

  // From the shop catalogue; with a weapon table every catalogue weapon must have its entry there.
  static Result<CharacterLookData> FromCatalogue(App& app, const WeaponTable* weapons);
};

struct CharacterLook {
  GameObject* model = nullptr;  // the item models and the body
  EquipmentViewController* equipment = nullptr;
  Transform* head = nullptr;
  GameObject* smileMask = nullptr;
  GameObject* handHolder = nullptr;
  WeaponView* hand = nullptr;
  GameObject* backHolder = nullptr;
  WeaponView* back = nullptr;
  BoostViewController* boosts = nullptr;
};

// The weapon a new character holds before its equipment says otherwise.
inline constexpr const char* DefaultWeaponId = "axe_0";

// Builds the look under `root`; the pieces take the root's layer.
CharacterLook BuildCharacterLook(App& app, Transform& root, const CharacterLookData& data);

}  // namespace doz
