/*
 * Switches one configured object per boost on or off; both updates walk the boost types through
 * GetView and differ only in whether the active set is the caller's list or BoostManager's answer.
 */
#include "player/BoostViewController.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/GameObject.h"

namespace doz {

GameObject* BoostViewController::GetView(BoostType boost) const {
  switch (boost) {
    case BoostType::Damage: return _weaponFx.Get();
    case BoostType::Armor: return _armorView.Get();
    case BoostType::Regeneration: return _regenFx.Get();
    case BoostType::Vampirism: return _vampireFx.Get();
    case BoostType::Money: return _moneySpiderView.Get();
    case BoostType::Exp: return _expDroneView.Get();
  }
  return nullptr;
}

void BoostViewController::UpdateViews(const std::vector<BoostType>& boostData) {
  for (int b = 0; b < BoostTypeCount; ++b) {
    auto type = static_cast<BoostType>(b);
    // Types missing from the list are switched off, so an empty list hides every view; a type
    // without an object is skipped.
    if (GameObject* view = GetView(type))
      view->SetActive(std::find(boostData.begin(), boostData.end(), type) != boostData.end());
  }
}

void BoostViewController::UpdateViewsLocal() {
  App::CurrentScope scope(app());
  for (int b = 0; b < BoostTypeCount; ++b) {
    auto type = static_cast<BoostType>(b);
    if (GameObject* view = GetView(type)) view->SetActive(BoostManager::HasBoost(type));
  }
}

// Lasts only until the next update, which shows the armor again if its boost is still active.
void BoostViewController::DisableArmor() {
  if (GameObject* armor = _armorView.Get()) armor->SetActive(false);
}

}  // namespace doz
