/*
 * Works over cage references that may resolve to null: toggling and the search for a free cage
 * skip those, while GetCage can hand one back as null, so its callers must check the result.
 */
#include "maze/RespawnController.h"

#include "engine/GameObject.h"
#include "maze/RespawnCage.h"

namespace doz {

void RespawnController::EnableCages(bool enable) {
  for (auto& c : _cages)
    if (RespawnCage* cage = c.Get()) cage->gameObject().SetActive(enable);
}

RespawnCage* RespawnController::GetRespawn() const {
  for (auto& c : _cages)
    if (RespawnCage* cage = c.Get(); cage && !cage->IsOccupied) return cage;
  return nullptr;
}

RespawnCage* RespawnController::GetCage(int32_t index) const {
  if (_cages.empty()) return nullptr;
  // With 3 cages, 5 and -1 both become 0.
  if (index < 0 || static_cast<size_t>(index) >= _cages.size()) index = 0;
  return _cages[static_cast<size_t>(index)].Get();
}

int32_t RespawnController::IndexOf(const RespawnCage& cage) const {
  for (size_t i = 0; i < _cages.size(); ++i)
    if (_cages[i].Get() == &cage) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace doz
