#pragma once
// The cages of one room furnishing.
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "maze/RespawnCage.h"

namespace doz {

class RespawnController : public Component {
 public:
  void AddCage(RespawnCage& cage) { _cages.emplace_back(&cage); }
  int32_t CageCount() const { return static_cast<int32_t>(_cages.size()); }
  // Activates or deactivates every cage's object.
  void EnableCages(bool enable);
  // The first cage that is not occupied, or null.
  RespawnCage* GetRespawn() const;
  // The cage at index; the first one when index is negative or past the end; null without cages.
  RespawnCage* GetCage(int32_t index) const;
  // Position of a cage in the list, -1 when it is not there.
  int32_t IndexOf(const RespawnCage& cage) const;

 private:
  std::vector<Ref<RespawnCage>> _cages;
};

}  // namespace doz
