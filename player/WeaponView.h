#pragma once
// The weapon models of a character (in the hand or on the back), each named
// by its shop id; exactly the equipped one shows.
#include <string>
#include <vector>

#include "engine/Component.h"

namespace doz {

class WeaponView : public Component {
 public:
  // Configuration.
  std::vector<Ref<GameObject>> _weaponList;

  void UpdateView(const std::string& weaponId);
};

}  // namespace doz
