#pragma once
// A door of the maze: opens for everybody on one use ("RpcOpen" with the
// opener's position) and swings its leaves away from the opener. The
// Dozivaduv opens a closed door by walking into it. A door in a room's
// doorway has no view of its own: its call goes through the room object's.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "match/InteractableObject.h"
#include "maze/PassDoor.h"
#include "maze/Rotatable.h"
#include "session/MatchTuning.h"

namespace doz {

class DoorTrigger;
class SoundAction;

class Door : public InteractableObject, public IPassDoor {
 public:
  bool isOpen = false;
  // The doors' tuning (config/rules "door"): the swing's time and angle.
  const DoorTuning& Tuning() const { return _tuning; }
  void SetTuning(DoorTuning tuning) { _tuning = tuning; }
  std::vector<Ref<Rotatable>> _doors;
  Ref<SoundAction> _sound;

  void Interact(PlayerId playerId) override;
  void CmdOpenDoor(Vec3 openerPosition);
  void RpcOpen(Vec3 opener) override;
  // +1 when the opener stands behind or level with the door's forward side, else -1.
  static float SwingSign(Vec3 doorForward, Vec3 doorPosition, Vec3 opener);

  void Awake() override;
  void Start() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  DoorTuning _tuning;
  std::vector<Ref<DoorTrigger>> _triggers;
};

// The volume at a door where the local character may use it.
class DoorTrigger : public Component, public TriggerListener {
 public:
  Ref<Door> door;
  std::string playerTag = "Player";

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

// Any usable object near the local character: its hint and the action button.
class PlayerSensor : public Component, public TriggerListener {
 public:
  Ref<Component> interactableObject;

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace doz
