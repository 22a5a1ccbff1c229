/*
 * Hands out lift part templates by index, spawns the parts through the chosen rooms and stands the
 * lift in the start room. Awake registers it both as the app's instance and as the maze's lift
 * parts port, through which the maze code reaches it.
 */
#include "match/LiftManager.h"

#include "engine/App.h"
#include "engine/net/RoomService.h"
#include "match/Lift.h"
#include "maze/RoomObject.h"
#include "session/MatchTuning.h"

namespace doz {

LiftManager* LiftManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<LiftManager>() : nullptr;
}

void LiftManager::Awake() {
  app().SetInstance<LiftManager>(this);
  LiftParts::Register(app(), *this);
}

void LiftManager::OnDestroy() { app().ClearInstance<LiftManager>(this); }

float LiftManager::LiftWaitingTime() const { return MatchTuning::Of(app()).lift.waitingTime; }

std::string LiftManager::GetLiftPartTemplate(int32_t index) const {
  // A negative or too large index gives an empty string instead of reading outside the list.
  if (index < 0 || index >= static_cast<int32_t>(liftPartTemplates.size())) return {};
  return liftPartTemplates[static_cast<size_t>(index)];
}

void LiftManager::PlaceLift(const RoomObject& startRoom) {
  Lift* lift = app().GetInstance<Lift>();
  if (!lift) {
    app().Log().Error("The match scene has no lift to stand in the start room");
    return;
  }
  lift->transform().SetPositionAndRotation(startRoom.WorldCenter(), startRoom.transform().rotation());
}

void LiftManager::MasterPlaceLiftParts(const std::vector<RoomObject*>& rooms) {
  if (!net::RoomService::Of(app()).CountsAsMaster()) return;
  for (size_t i = 0; i < rooms.size(); ++i) {
    RoomObject* room = rooms[i];
    // A null room still uses up its index: with A, null, B the room B gets part 2, not 1.
    if (!room) continue;
    room->MasterSpawnLiftPart(static_cast<int32_t>(i));
    room->MasterEnableTraps();
  }
}

}  // namespace doz
