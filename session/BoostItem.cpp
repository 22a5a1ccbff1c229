/*
 * Takes an item out of play on all clients: CmdOnPickUp broadcasts the pickup, each client hides
 * its model and starts its effect, and only the view's owner destroys the item. Without a
 * replicated view the same steps run locally.
 */
#include "session/BoostItem.h"

#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"

namespace doz {

void BoostItem::Awake() {
  if (auto* view = GetComponent<net::ReplicatedView>())
    view->On<>("RpcPickUp", net::SenderRule::Anyone("whoever touches a key or a kit first takes it"),
               [this] { RpcPickUp(); });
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
  // The flag is cleared on the first pickup, so a second call that was already under way does
  // nothing.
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
  if (!view->IsMine()) return;
  auto& s = net::RoomService::Of(app());
  if (s.InRoom())
    s.Destroy(gameObject());
  else
    app().Destroy(gameObject());
}

}  // namespace doz
