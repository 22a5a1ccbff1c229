#include "match/PickableObject.h"

#include <cmath>

#include "engine/App.h"
#include "engine/net/CallBounds.h"
#include "engine/net/RoomService.h"
#include "match/GameController.h"
#include "maze/Generator2D.h"
#include "maze/RoomObject.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "services/SoundAction.h"
#include "session/MatchHud.h"
#include "session/NetworkManager.h"
#include "session/WireTypes.h"

namespace doz {

void PickableObject::Awake() {
  data = itemData;
  net::ReplicatedView* view = View();
  if (!view) {
    app().Log().Error("Lift part {} has no replicated view: nobody can carry it", gameObject().name());
    return;
  }
  RegisterWireTypes(net::RoomService::Of(app()).Types());
  using net::SenderRule;
  // A player asks for himself; the master alone hands out, refuses and puts back.
  view->On<int32_t>("RpcCarryRequest", SenderRule::PlayerInArgument(0),
                    [this](int32_t requester) { MasterCarryRequest(requester); });
  view->On<int32_t>("RpcPickUp", SenderRule::Master(), [this](int32_t id) { RpcPickUp(id); });
  // A drop counts from the carrier himself or from the master; a stale one
  // from anybody else must not take the part out of a new carrier's hands,
  // and nobody else moves a part that lies on the floor.
  view->On<Vec3>("RpcDrop", SenderRule::OwnerOf("its carrier", [this](auto) { return _carryId; }).OrMaster(),
                 [this](Vec3 position) -> Result<void> {
                   if (Result<void> at = net::CallBounds::Of(app()).Position("the drop position", position); !at)
                     return at;
                   RpcDrop(position);
                   return Success();
                 });
  view->On<int32_t>("RpcCarryRefused", SenderRule::Master(), [this](int32_t carrier) {
    MatchHud::Of(app()).Notice(HudNoticeKind::CarryRefused, 0, std::to_string(carrier));
  });
}

void PickableObject::Start() {
  _createdAt = transform().position();
  if (GameController* gc = GameController::Instance()) gc->AddLiftPart(*this);
}

bool PickableObject::IsMine() const {
  auto* view = GetComponent<net::ReplicatedView>();
  return !view || view->IsMine();
}

Vec3 PickableObject::SpawnPosition() const {
  Transform* parent = transform().parent();
  return parent ? parent->position() : _createdAt;
}

void PickableObject::OnNetworkInstantiate(const net::InstantiateInfo& info) {
  if (info.data.size() < 2) return;
  const int32_t* room = info.data[0].As<int32_t>();
  const int32_t* point = info.data[1].As<int32_t>();
  Generator2D* generator = Generator2D::Instance();
  if (!room || !point || !generator) return;
  if (RoomObject* owner = generator->GetRoom(*room))
    owner->SetRoomItem(&gameObject(), *point);
  else
    app().Log().Error("Lift part {} names room {}, which this client does not have", gameObject().name(), *room);
}

void PickableObject::Interact(PlayerId playerId) {
  InteractableObject::Interact(playerId);
  CarryRequest(playerId);
}

void PickableObject::CarryRequest(PlayerId playerId) {
  auto& s = net::RoomService::Of(app());
  if (!s.InRoom()) {
    RpcPickUp(kNoPlayer);
    return;
  }
  if (net::ReplicatedView* view = View()) view->RPC("RpcCarryRequest", net::RpcTarget::Master, playerId);
}

void PickableObject::MasterCarryRequest(PlayerId requester) {
  auto& s = net::RoomService::Of(app());
  if (!s.CountsAsMaster()) return;
  if (s.InRoom() && !s.Client().FindPlayer(requester)) {
    app().Log().Error("\"RpcCarryRequest\" on {} for player {} refused: not in the room", gameObject().name(),
                      requester);
    return;
  }
  // One carrier at a time: the first request wins; a later one while the
  // carrier is still here is turned down and the requester told so.
  if (_carryId != kNoPlayer && _carryId != requester && s.Client().FindPlayer(_carryId)) {
    app().Log().Info("Carry request of player {} for {} refused: player {} carries it", requester, gameObject().name(),
                     _carryId);
    if (net::ReplicatedView* view = View()) view->RPCTo(requester, "RpcCarryRefused", _carryId);
    return;
  }
  if (_carryId == requester) return;
  _carryId = requester;
  if (net::ReplicatedView* view = View()) view->RPC("RpcPickUp", net::RpcTarget::All, requester);
}

void PickableObject::Update() {
  // A part lying in the maze is marked on the map, wherever it was dropped.
  if (!IsActive) return;
  if (net::ReplicatedView* view = View())
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->UpdateItemPosition(view->Id(), transform().position());
}

void PickableObject::OnDestroy() {
  if (net::ReplicatedView* view = View())
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->RemoveItemView(view->Id());
}

void PickableObject::RpcPickUp(PlayerId playerId) {
  _carryId = playerId;
  GameController* gc = GameController::Instance();
  if (playerId == kNoPlayer) {
    if (gc) gc->PlayerPickUp(*this);
  } else {
    NetworkManager* network = NetworkManager::Instance();
    if (auto* carrier = network ? dynamic_cast<PlayerController*>(network->GetPlayerTag(playerId)) : nullptr)
      carrier->Carrying()->PickUpObject(this);
    if (IsCurrentOfLocalCharacter()) ShowActionButton(app(), false);
  }
  if (SoundAction* s = _pickSound.Get()) s->Play();
  Deactivate();
  SetShown(false);
  if (net::ReplicatedView* view = View())
    if (IPlayerDisplay* d = PlayerPorts::Display(app())) d->RemoveItemView(view->Id());
}

void PickableObject::CmdDrop(Vec3 position) {
  auto& s = net::RoomService::Of(app());
  if (!s.InRoom()) {
    RpcDrop(position);
    return;
  }
  // Every client lets the carrier's character drop; only the carrier's own client announces it.
  if (_carryId != s.LocalPlayerId()) return;
  if (net::ReplicatedView* view = View()) view->RPC("RpcDrop", net::RpcTarget::All, position);
}

void PickableObject::RpcDrop(Vec3 position) {
  _carryId = kNoPlayer;
  Activate();
  SetShown(true);
  transform().SetPosition(position);
  if (SoundAction* s = _dropSound.Get()) s->Play();
}

void PickableObject::MasterRespawn() {
  auto& s = net::RoomService::Of(app());
  if (!s.CountsAsMaster()) return;
  Vec3 at = SpawnPosition();
  if (!s.InRoom()) {
    RpcDrop(at);
    return;
  }
  if (net::ReplicatedView* view = View()) view->RPC("RpcDrop", net::RpcTarget::All, at);
}

void PickableObject::SetShown(bool shown) {
  // The view stays registered while the object is hidden: calls still reach it.
  for (Transform* child : transform().children()) child->gameObject().SetActive(shown);
  for (Collider* c : gameObject().GetComponents<Collider>()) c->SetEnabled(shown);
  if (GameObject* canvas = _worldCanvas.Get()) canvas->SetActive(shown);
}

}  // namespace doz
