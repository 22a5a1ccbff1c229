#pragma once
// Relays item events by remote call: who picked up, dropped or set which item.
#include <string>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "session/ItemData.h"

namespace doz {

namespace net {
class ReplicatedView;
}

enum class ItemInteractionType { PickUp = 0, Drop = 1, Set = 2 };

class GameEventsManager : public Component {
 public:
  static GameEventsManager* Instance();

  std::vector<PickableObjectData> _itemsData;
  // Every client, after "RpcItemEvent": the sender, the item data and the kind.
  Event<PlayerId, const PickableObjectData&, ItemInteractionType> ItemEvent;

  void CmdReportItemEvent(PlayerId playerId, const std::string& itemName, ItemInteractionType interactionType);

  void Awake() override;
  void OnDestroy() override;

 private:
  void RpcItemEvent(PlayerId playerId, const std::string& itemName, int32_t interactionType);
  net::ReplicatedView* View();
  net::ReplicatedView* _view = nullptr;
};

}  // namespace doz
