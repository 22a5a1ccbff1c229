#pragma once
// The visual sign of each active boost on a character.
#include <vector>

#include "engine/Component.h"
#include "progression/BoostManager.h"

namespace doz {

class BoostViewController : public Component {
 public:
  // Configuration: one object per boost.
  Ref<GameObject> _weaponFx, _armorView, _regenFx, _vampireFx, _moneySpiderView, _expDroneView;

  void UpdateViews(const std::vector<BoostType>& boostData);
  // From the local profile's boosts.
  void UpdateViewsLocal();
  void DisableArmor();
  GameObject* GetView(BoostType boost) const;
};

}  // namespace doz
