/*
 * Each call searches the model's children again for the matching display and forwards the looks to
 * it, so no pointer is kept that a rebuilt figure could outdate.
 */
#include "content/ModelLooks.h"

#include "engine/GameObject.h"
#include "player/BoostViewController.h"
#include "player/EquipmentViewController.h"

namespace doz {

void ModelLooks::ShowEquipment(const std::map<ShopItemType, std::string>& equipment) {
  if (auto* view = gameObject().GetComponentInChildren<EquipmentViewController>(true)) view->UpdateView(equipment);
}

void ModelLooks::ShowBoosts(const std::vector<BoostType>& boosts) {
  if (auto* view = gameObject().GetComponentInChildren<BoostViewController>(true)) view->UpdateViews(boosts);
}

}  // namespace doz
