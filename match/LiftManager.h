#pragma once
// The lift's side toward the maze: the template of each lift part, and the
// master's placing of the parts once the lift-part rooms are chosen (each
// such room also gets its traps armed), and the lift's place in the start room.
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
  // The lift moves to the middle of the start room's floor, turned as the room is.
  void PlaceLift(const RoomObject& startRoom) override;

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace doz
