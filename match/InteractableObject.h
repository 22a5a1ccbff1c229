#pragma once
// The base of everything the local player uses with the action button. When
// the local character enters its use volume (a trigger collider on the same
// object) it shows the hint "<name> [E] <action>" with the action button and
// becomes the character's current interactable.
#include "engine/Component.h"
#include "engine/physics/Collider.h"
#include "player/PlayerPorts.h"
#include "session/ItemData.h"

namespace doz {

class PlayerController;
namespace net {
class ReplicatedView;
}

class InteractableObject : public Component, public IInteractable, public TriggerListener {
 public:
  InteractableObjectData data;
  bool IsActive = true;

  net::ReplicatedView* View();

  // IInteractable
  bool IsInteractableActive() const override { return IsActive; }
  void Interact(PlayerId playerId) override;
  virtual void Activate() { IsActive = true; }
  virtual void Deactivate() { IsActive = false; }

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  // The local player's character when the collider is part of it, else null.
  static PlayerController* LocalCharacter(const Collider& other);
  // The local character has this object as its current interactable.
  bool IsCurrentOfLocalCharacter() const;

 protected:
  void ShowHint(const std::string& text, bool actionButton);
  void HideHint();
  std::string HintText() const { return data.HintText(); }

 private:
  net::ReplicatedView* _view = nullptr;
};

// Shows the action button (and the hint when given) or hides both.
void ShowActionButton(App& app, bool show);

}  // namespace doz
