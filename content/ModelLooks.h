#pragma once
// Hands a model spot's looks to the character displays under its model: the
// equipment view (clothes and weapon by catalogue id) and the boost signs.
// Either may be missing; the spot then shows what the other can.
#include "engine/Component.h"
#include "ui/InterfaceModelSpot.h"

namespace doz {

class ModelLooks : public Component, public IModelLooks {
 public:
  void ShowEquipment(const std::map<ShopItemType, std::string>& equipment) override;
  void ShowBoosts(const std::vector<BoostType>& boosts) override;
};

}  // namespace doz
