/*
 * Filters collider entries and exits by tag and ownership before raising the matching event.
 */
#include "session/Trigger.h"

#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"

namespace doz {

// A value other than Enemy maps to the player's tag.
std::string_view TagName(Tag tag) { return tag == Tag::Enemy ? "Enemy" : "Player"; }

void Trigger::Show() { gameObject().SetActive(true); }
void Trigger::Hide() { gameObject().SetActive(false); }

bool Trigger::HasColliderTag(const Collider& other) const {
  return other.gameObject().CompareTag(TagName(colliderTag));
}

bool Trigger::IsMine(const Collider& other) const {
  // The search climbs the hierarchy, so a limb's collider finds the view on its parent.
  auto* view = other.gameObject().GetComponentInParent<net::ReplicatedView>();
  return !view || view->IsMine();
}

void Trigger::DisableOwnCollider() {
  for (Collider* c : gameObject().GetComponents<Collider>()) c->SetEnabled(false);
}

void Trigger::OnTriggerEnter(Collider& other) {
  if (!HasColliderTag(other)) return;
  if (onlyMine && !IsMine(other)) return;
  onTriggerEnter.Raise(other);
  // Reached by accepted entries only, so a filtered-out collider does not use up the trigger.
  if (singleUse) DisableOwnCollider();
}

void Trigger::OnTriggerExit(Collider& other) {
  if (onlyMine && !IsMine(other)) return;
  if (!HasColliderTag(other)) return;
  onTriggerExit.Raise(other);
}

}  // namespace doz
