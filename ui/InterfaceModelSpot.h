#pragma once
// One stage position for a character model in the menu (the start stand, the
// shop stand and the six lobby seats). It shows or clears the model, the
// nickname and the local-player marker, the ready pose (weapon in the hands
// instead of on the back) and the looks: worn items by slot and running boosts.
// The looks are kept here and handed to the model's equipment and boost
// displays when the model has them; a spot works without either.
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "progression/BoostManager.h"
#include "progression/ShopItemData.h"

namespace doz {

class Animator;
class GameObject;
class Text;

// What a model spot hands its displays; the character's equipment and boost
// views implement it (they live with the player character).
class IModelLooks {
 public:
  virtual ~IModelLooks() = default;
  virtual void ShowEquipment(const std::map<ShopItemType, std::string>& equipment) = 0;
  virtual void ShowBoosts(const std::vector<BoostType>& boosts) = 0;
};

class InterfaceModelSpot : public Component {
 public:
  // Configured references.
  Ref<GameObject> playerModel;
  Ref<GameObject> emptySlot;
  Ref<Animator> animator;
  Ref<GameObject> backWeapon;
  Ref<GameObject> handWeapon;
  Ref<Text> nickNameText;
  Ref<GameObject> localMarker;
  // The seat's ready mark on screen (the lobby's seat card).
  Ref<GameObject> readyMark;

  void UpdateView(const std::vector<BoostType>& boosts, const std::map<ShopItemType, std::string>& equipment);
  // The local player's own looks: the equipment slots and the running boosts.
  void UpdateViewLocal();
  // One item in one slot (a shop preview).
  void SetEquipView(ShopItemType slot, const std::string& id);
  void ShowModel(int index);
  void SetReady(bool ready);
  void SetNickName(const std::string& text);
  void SetAsLocal();
  void Clear();

  bool IsReady() const { return _isReady; }
  bool IsModelShown() const;
  const std::map<ShopItemType, std::string>& Equipment() const { return _equipment; }
  const std::vector<BoostType>& Boosts() const { return _boosts; }

 private:
  IModelLooks* Looks();
  void PushLooks();

  bool _isReady = false;
  std::map<ShopItemType, std::string> _equipment;
  std::vector<BoostType> _boosts;
};

// A stand of spots: its root, the spots in order and the point the menu
// camera moves to for it.
class InterfaceModelsManager : public Component {
 public:
  Ref<GameObject> root;
  std::vector<Ref<InterfaceModelSpot>> spots;
  Ref<GameObject> camPositionHolder;

  void Enable(bool on);
  InterfaceModelSpot* GetSpot(int index) const;
  InterfaceModelSpot* GetSpot() const { return GetSpot(0); }
  GameObject* CamPositionHolder() const { return camPositionHolder.Get(); }
};

}  // namespace doz
