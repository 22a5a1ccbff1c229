#pragma once
// A lift part: a replicated room object the master creates in a room. Only the
// master decides who carries it: a use sends "RpcCarryRequest" to the master,
// which answers everybody with "RpcPickUp". A request for a part that a
// present player already carries is refused, and the requester is told
// ("RpcCarryRefused"). Drops come from the carrier's client ("RpcDrop"), or
// from the master when it puts the part back at its spawn point.
#include <string>

#include "common/Types.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/Ref.h"
#include "engine/net/ReplicatedView.h"
#include "match/InteractableObject.h"

namespace doz {

class SoundAction;

class PickableObject : public InteractableObject, public ICarriable, public net::NetworkInstantiateHandler {
 public:
  PickableObjectData itemData;
  Ref<SoundAction> _pickSound;
  Ref<SoundAction> _dropSound;
  Ref<GameObject> _worldCanvas;

  PlayerId CarryId() const { return _carryId; }
  bool CompareCarryId(PlayerId playerId) const { return _carryId == playerId; }
  // Where the part goes back to: its spawn point (its parent), else where it was made.
  Vec3 SpawnPosition() const;

  void Interact(PlayerId playerId) override;

  // ICarriable
  const std::string& ItemName() const override { return itemData.name; }
  const std::string& CarriedLookTemplate() const override { return itemData.carryingObjectTemplate; }
  void CmdDrop(Vec3 position) override;
  void MasterRespawn() override;
  bool IsMine() const override;

  void OnNetworkInstantiate(const net::InstantiateInfo& info) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // What the remote calls do.
  void MasterCarryRequest(PlayerId requester);
  void RpcPickUp(PlayerId playerId);
  void RpcDrop(Vec3 position);

 private:
  void CarryRequest(PlayerId playerId);
  void SetShown(bool shown);
  PlayerId _carryId = kNoPlayer;
  Vec3 _createdAt{0};
};

}  // namespace doz
