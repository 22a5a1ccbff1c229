#pragma once
// What the maze asks of the lift of the match scene: the template of each lift
// part, and placing the parts once the lift-part rooms are chosen. The lift's
// manager registers itself here when it is created; the maze only calls it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class RoomObject;

class ILiftParts {
 public:
  virtual ~ILiftParts() = default;
  // The template name of lift part `index`; empty when there is none.
  virtual std::string GetLiftPartTemplate(int32_t index) const = 0;
  // Master: part i goes into rooms[i] (RoomObject::MasterSpawnLiftPart), whose traps are armed.
  virtual void MasterPlaceLiftParts(const std::vector<RoomObject*>& rooms) = 0;
  // Every client, once the start room is known: the lift stands in it.
  virtual void PlaceLift(const RoomObject& /*startRoom*/) {}
};

class LiftParts {
 public:
  // `owner` is the component that implements ILiftParts; the slot forgets it when it goes.
  template <class T>
  static void Register(App& app, T& owner) {
    app.Services().GetOrEmplace<Slot>().owner = Ref<Component>(static_cast<Component*>(&owner));
  }
  static ILiftParts* Find(App& app) {
    Slot* slot = app.Services().Find<Slot>();
    return slot ? dynamic_cast<ILiftParts*>(slot->owner.Get()) : nullptr;
  }

 private:
  struct Slot {
    Ref<Component> owner;
  };
};

}  // namespace doz
