/*
 * Passes item events from one client to all through a remote call and raises them locally as
 * ItemEvent. The call carries only the item's name and a number; the receiver looks the name up in
 * its own _itemsData, so listeners get full item data.
 */
#include "session/GameEventsManager.h"

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"

namespace doz {

GameEventsManager* GameEventsManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<GameEventsManager>() : nullptr;
}

void GameEventsManager::Awake() {
  app().SetInstance<GameEventsManager>(this);
  if (net::ReplicatedView* view = View())
    // Only a participant speaks for himself.
    view->On<int32_t, std::string, int32_t>(
        "RpcItemEvent", net::SenderRule::PlayerInArgument(0),
        [this](int32_t id, std::string name, int32_t type) { RpcItemEvent(id, name, type); });
}

void GameEventsManager::OnDestroy() { app().ClearInstance<GameEventsManager>(this); }

net::ReplicatedView* GameEventsManager::View() {
  // The lookup is cached once it succeeds; after a null result the next call tries again.
  if (!_view) _view = GetComponent<net::ReplicatedView>();
  return _view;
}

void GameEventsManager::CmdReportItemEvent(PlayerId playerId, const std::string& itemName,
                                           ItemInteractionType interactionType) {
  if (net::ReplicatedView* view = View())
    view->Command("RpcItemEvent", net::RpcTarget::All, playerId, itemName, static_cast<int32_t>(interactionType));
}

void GameEventsManager::RpcItemEvent(PlayerId playerId, const std::string& itemName, int32_t interactionType) {
  // The number arrives from another client, so it is checked before the cast: 0 to 2 pass, while
  // -1 or 3 is logged and dropped.
  if (interactionType < 0 || interactionType > static_cast<int32_t>(ItemInteractionType::Set)) {
    app().Log().Error("\"RpcItemEvent\" with unknown interaction {} dropped", interactionType);
    return;
  }
  if (_itemsData.empty()) {
    app().Log().Error("Pickable item '{}' not found in GameEventsManager.", itemName);
    return;
  }
  // The empty check above makes front() valid. A name that matches nothing is logged, and the
  // event still goes out with this first entry.
  const PickableObjectData* data = &_itemsData.front();
  bool found = false;
  for (const auto& d : _itemsData)
    if (d.name == itemName) {
      data = &d;
      found = true;
      break;
    }
  if (!found) app().Log().Error("Pickable item '{}' not found in GameEventsManager.", itemName);
  ItemEvent.Raise(playerId, *data, static_cast<ItemInteractionType>(interactionType));
}

}  // namespace doz
