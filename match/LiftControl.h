#pragma once
// The lift's call button: usable once the lift opens; one press
// ("RpcButtonPressed") deactivates it on every client.
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "match/InteractableObject.h"

namespace doz {

class Lift;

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

 private:
  Routine PushButton();
};

}  // namespace doz
