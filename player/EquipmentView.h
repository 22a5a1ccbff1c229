#pragma once
// An item model on a character (named by its catalogue id), and a bare body
// part that a garment covers.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "progression/ShopItemData.h"

namespace doz {

class EquipmentView : public Component {
 public:
  // Configuration.
  ShopItemType _slot = ShopItemType::Hat;

  ShopItemType Slot() const { return _slot; }
  void Enable(bool enable) { gameObject().SetActive(enable); }
};

class BodyPartView : public Component {
 public:
  // Configuration.
  BodyPart _bodyPart = BodyPart::None;

  doz::BodyPart GetBodyPart() const { return _bodyPart; }
  void Enable(bool enable) { gameObject().SetActive(enable); }
};

}  // namespace doz
