/*
 * Runs the one-time pickup of an item. CmdOnPickUp sends "RpcPickUp" through the item's view to
 * everybody, the handler registered in Awake tests the sender's distance on the receiving client,
 * and RpcPickUp then hides the item and starts its effect. IsActive is the latch that lets this
 * happen once. An item without a view takes the same path locally, with no distance test.
 */
#include "match/BoostItem.h"

#include "engine/App.h"
#include "engine/net/CallBounds.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "session/NetworkManager.h"

namespace doz {

void BoostItem::Awake() {
  if (auto* view = GetComponent<net::ReplicatedView>())
    view->On<>("RpcPickUp", net::SenderRule::Anyone("whoever touches a key or a kit first takes it"),
               [this]() -> Result<void> {
                 // ...and touches it: the taker's character stands by the item here too.
                 auto& s = net::RoomService::Of(app());
                 // Outside a room there is no remote sender to measure, so the call goes straight
                 // through.
                 if (s.InRoom()) {
                   NetworkManager* network = NetworkManager::Instance();
                   Component* taker = network ? network->GetPlayerTag(s.CurrentSender()) : nullptr;
                   if (!taker) return Failure("the taker has no character here");
                   float reach = net::CallBounds::Of(app()).Get("pickUpReach");
                   float d = glm::distance(taker->transform().position(), transform().position());
                   // The limit itself is accepted: with a reach of 3, a taker at 3.0 passes and
                   // one at 3.1 is refused, leaving the item as it was.
                   if (d > reach)
                     return Failure(fmt::format("the taker is {:.1f} m away, over {} \"pickUpReach\" ({} m)", d,
                                                net::CallBounds::kFile, reach));
                 }
                 RpcPickUp();
                 return Success();
               });
}

void BoostItem::CmdOnPickUp() {
  auto* view = GetComponent<net::ReplicatedView>();
  if (!view) {
    RpcPickUp();
    return;
  }
  view->Command("RpcPickUp", net::RpcTarget::All);
}

void BoostItem::RpcPickUp() {
  // When two players touch the item at once, the second call ends here. So does a call that comes
  // before Start.
  if (!IsActive) return;
  IsActive = false;
  if (GameObject* model = _model.Get()) model->SetActive(false);
  if (GameObject* fx = _particles.Get()) {
    // The effect outlives the item for a moment.
    fx->transform().SetParent(nullptr, true);
    fx->SetActive(true);
    app().Destroy(*fx, 2.0f);
  }
  auto* view = GetComponent<net::ReplicatedView>();
  if (!view) {
    app().Destroy(gameObject());
    return;
  }
  // Other clients stop after hiding the item; the owner's destroy below removes it.
  if (!view->IsMine()) return;
  auto& s = net::RoomService::Of(app());
  if (s.InRoom())
    s.Destroy(gameObject());
  else
    app().Destroy(gameObject());
}

}  // namespace doz
