#pragma once
// A trigger volume that tells its subscribers when a collider of the
// configured tag enters or leaves. With onlyMine, colliders of another
// client's replicated objects are skipped; with singleUse, the trigger's own
// collider switches off after the first entry. The traps derive from it.
#include <string_view>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/physics/Collider.h"

namespace doz {

enum class Tag { Player = 0, Enemy = 1 };
std::string_view TagName(Tag tag);

class Trigger : public Component, public TriggerListener {
 public:
  Event<Collider&> onTriggerEnter;
  Event<Collider&> onTriggerExit;
  bool singleUse = false;
  bool onlyMine = false;
  Tag colliderTag = Tag::Player;

  // Activate or deactivate the trigger's object.
  void Show();
  void Hide();

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 protected:
  bool HasColliderTag(const Collider& other) const;
  // The collider's object has no replicated view, or this client controls it.
  bool IsMine(const Collider& other) const;
  // The trigger's own collider(s) on this object stop reporting.
  void DisableOwnCollider();
};

}  // namespace doz
