#pragma once
// What the human carries and what is in his reach: the carried item (a lift
// part, shown as a copy at the carry point), the interactable object and the
// lift socket he stands at. Picking up, setting the item in a socket and
// dropping run on every client; the drop's remote call ("RpcDropObject") is
// its own, refused from anyone but the character's player.
#include <string>

#include "common/Types.h"
#include "engine/Component.h"

namespace doz {

class GameObject;
class ICarriable;
class PlayerAttacker;
class PlayerController;

class PlayerCarrying : public Component {
 public:
  // --- configuration ---
  // The carry point: the carried look sits there, a dropped item falls from there.
  Transform* PickableHolder() const { return _pickableHolder.Get(); }
  void SetPickableHolder(Transform* holder) { _pickableHolder = holder; }

  // --- state ---
  // The carried item's component (it implements ICarriable), or null.
  Component* CarryingObject() const { return _carryingObject.Get(); }
  ICarriable* Carried() const;
  Component* InteractableObject() const { return _interactableObject.Get(); }
  void SetInteractableObject(Component* interactable) { _interactableObject = interactable; }
  Component* LiftSocket() const { return _liftSocket.Get(); }
  void SetLiftSocket(Component* socket) { _liftSocket = socket; }
  // Death forgets what was in reach.
  void ForgetReach();

  // --- the drop (the owner's command; outside a room it runs here) ---
  void CmdDropObject();
  void RpcDropObject();
  // On every client.
  void PickUpObject(Component* pickableObject);
  void SetObjectInSocket();

  void Awake() override;
  void OnDestroy() override;

 private:
  PlayerController* Player() const { return _player.Get(); }
  void RemoveCarriedCopy();
  void ShowWeapon();

  Ref<PlayerController> _player;
  Ref<PlayerAttacker> _attacker;
  Ref<Transform> _pickableHolder;
  Ref<Component> _carryingObject;
  Ref<GameObject> _carriedCopy;
  Ref<Component> _interactableObject;
  Ref<Component> _liftSocket;
  bool _callsRegistered = false;
};

}  // namespace doz
