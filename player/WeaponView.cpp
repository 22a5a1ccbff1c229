/*
 * Shows the models named like the given id and hides the others; an id that matches none hides
 * them all.
 */
#include "player/WeaponView.h"

#include "engine/GameObject.h"

namespace doz {

void WeaponView::UpdateView(const std::string& weaponId) {
  for (auto& w : _weaponList)
    if (GameObject* go = w.Get()) go->SetActive(go->name() == weaponId);
}

}  // namespace doz
