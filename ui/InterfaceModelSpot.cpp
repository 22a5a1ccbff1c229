/*
 * Keeps the equipment and boosts of one stage position and hands both to the model's display after
 * each update or preview. Because the looks are stored here, a single slot can change while the
 * rest stay as they were. Ready state, nickname and markers are switched separately, and Clear
 * resets them all for the next occupant. References that are not set are skipped throughout.
 */
#include "ui/InterfaceModelSpot.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Widgets.h"
#include "progression/EquipmentPort.h"

namespace doz {

namespace {
void SetActive(const Ref<GameObject>& go, bool on) {
  if (GameObject* g = go.Get()) g->SetActive(on);
}
}  // namespace

// Returns the first component of the model that implements IModelLooks, or null when there is no
// model or no such component.
IModelLooks* InterfaceModelSpot::Looks() {
  GameObject* model = playerModel.Get();
  if (!model) return nullptr;
  for (auto& c : model->components())
    if (auto* looks = dynamic_cast<IModelLooks*>(c.get())) return looks;
  return nullptr;
}

void InterfaceModelSpot::PushLooks() {
  if (IModelLooks* looks = Looks()) {
    looks->ShowEquipment(_equipment);
    looks->ShowBoosts(_boosts);
  }
}

void InterfaceModelSpot::UpdateView(const std::vector<BoostType>& boosts,
                                    const std::map<ShopItemType, std::string>& equipment) {
  _boosts = boosts;
  _equipment = equipment;
  PushLooks();
}

// Rebuilds the map with an entry for each slot, "" where nothing is worn. Without an equipment
// service the map stays empty, while the boosts are still read.
void InterfaceModelSpot::UpdateViewLocal() {
  App::CurrentScope scope(app());
  _equipment.clear();
  if (IEquipment* equipment = IEquipment::Instance())
    for (int t = 0; t < ShopItemTypeCount; ++t) {
      auto type = static_cast<ShopItemType>(t);
      const ShopItemData* item = equipment->GetSlotItem(type);
      _equipment[type] = item ? item->Id : "";
    }
  _boosts = BoostManager::GetActiveBoosts();
  PushLooks();
}

// The preview overwrites the stored looks, so it lasts until another update replaces them or Clear
// empties them.
void InterfaceModelSpot::SetEquipView(ShopItemType slot, const std::string& id) {
  _equipment[slot] = id;
  // A hair is previewed as it would be worn: equipping a hair takes the hat off.
  if (slot == ShopItemType::Hair) _equipment[ShopItemType::Hat] = "";
  PushLooks();
}

// The index is ignored: a spot has just one model.
void InterfaceModelSpot::ShowModel(int) {
  SetActive(playerModel, true);
  SetActive(emptySlot, false);
}

bool InterfaceModelSpot::IsModelShown() const {
  GameObject* model = playerModel.Get();
  return model && model->activeSelf();
}

void InterfaceModelSpot::SetReady(bool ready) {
  // An unchanged state touches neither the animator nor the weapons.
  if (ready == _isReady) return;
  _isReady = ready;
  if (Animator* a = animator.Get()) a->SetBool("Ready", ready);
  SetActive(backWeapon, !ready);
  SetActive(handWeapon, ready);
  SetActive(readyMark, ready);
}

void InterfaceModelSpot::SetNickName(const std::string& text) {
  if (Text* t = nickNameText.Get()) t->SetText(text);
}

void InterfaceModelSpot::SetAsLocal() { SetActive(localMarker, true); }

void InterfaceModelSpot::Clear() {
  SetActive(playerModel, false);
  SetActive(localMarker, false);
  SetActive(emptySlot, true);
  SetNickName("");
  // An emptied seat starts the next player not ready.
  if (_isReady) SetReady(false);
  // Needed apart from SetReady, which is not called for a seat already not ready and so would
  // leave a mark that is showing.
  SetActive(readyMark, false);
  // Emptied without a push: the model is hidden and gets new looks with the next update.
  _equipment.clear();
  _boosts.clear();
}

void InterfaceModelsManager::Enable(bool on) {
  if (GameObject* r = root.Get()) r->SetActive(on);
}

// With six spots, 0 to 5 are looked up, while -1 and 6 give null; an unset entry gives null too.
InterfaceModelSpot* InterfaceModelsManager::GetSpot(int index) const {
  if (index < 0 || index >= static_cast<int>(spots.size())) return nullptr;
  return spots[static_cast<size_t>(index)].Get();
}

}  // namespace doz
