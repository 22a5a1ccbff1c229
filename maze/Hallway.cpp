/*
 * Filters trigger entries down to the first one by the local player's own collider, then reports
 * this hallway once through the generator's HallwayVisitedEvent.
 */
#include "maze/Hallway.h"

#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "maze/Generator2D.h"

namespace doz {

void Hallway::OnTriggerEnter(Collider& other) {
  if (IsVisited || !other.gameObject().CompareTag("Player")) return;
  auto* view = other.gameObject().GetComponentInParent<net::ReplicatedView>();
  auto* service = net::RoomService::Find(app());
  if (!view || view->IsRoomObject() || view->OwnerId() != (service ? service->LocalPlayerId() : kNoPlayer)) return;
  // Set before raising, so a handler that re-enters here stops at the first test.
  IsVisited = true;
  if (Generator2D* generator = Generator2D::Instance()) generator->HallwayVisitedEvent.Raise(*this);
}

}  // namespace doz
