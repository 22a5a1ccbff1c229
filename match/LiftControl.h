#pragma once
// The lift's call button: usable once the lift opens; one press
// ("RpcButtonPressed") deactivates it on every client. A local character
// already in its volume when it becomes usable is offered it at once.
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "match/InteractableObject.h"

namespace doz {

class Lift;
class PlayerController;

class LiftControl : public InteractableObject {
 public:
  Ref<Transform> _buttonView;
  Ref<GameObject> markerUI;
  Ref<Lift> _lift;

  void Activate() override;
  void Deactivate() override;
  void Interact(PlayerId playerId) override;
  void RpcButtonPressed();

  void Awake() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  Routine PushButton();
  void Offer(PlayerController& pc);

  // The local character in the button's volume, counted by its colliders in it.
  Ref<PlayerController> _localInside;
  int _localColliders = 0;
};

}  // namespace doz
