#pragma once
// The lift's side toward the maze: the template of each lift part, and the
// master's placing of the parts once the lift-part rooms are chosen (each
// such room also gets its traps armed).
#include <string>
#include <vector>

#include "engine/Component.h"
#include "maze/LiftParts.h"

namespace doz {

class LiftManager : public Component, public ILiftParts {
 public:
  static LiftManager* Instance();

  std::vector<std::string> liftPartTemplates;
  float LiftWaitingTime() const;

  std::string GetLiftPartTemplate(int32_t index) const override;
  void MasterPlaceLiftParts(const std::vector<RoomObject*>& rooms) override;

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace doz
