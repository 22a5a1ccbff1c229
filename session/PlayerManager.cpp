#include "session/PlayerManager.h"

#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "progression/PlayerData.h"
#include "session/NetworkManager.h"

namespace doz {

namespace {

// Class-wide state of one client: it outlives the scene's manager.
struct RosterShared {
  PlayerId dovedozozPlayerId = 0;
  Event<PlayerId> dovedozozSet;
};

RosterShared& Shared(App& app) { return app.Services().GetOrEmplace<RosterShared>(); }

}  // namespace

PlayerManager* PlayerManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<PlayerManager>() : nullptr;
}

PlayerId PlayerManager::DovedozozPlayerId() { return Shared(App::Current()).dovedozozPlayerId; }
Event<PlayerId>& PlayerManager::DovedozozSetEvent() { return Shared(App::Current()).dovedozozSet; }

void PlayerManager::Awake() {
  app().SetInstance<PlayerManager>(this);
  _view = GetComponent<net::ReplicatedView>();
  if (!_view) {
    app().Log().Error("PlayerManager on {} has no replicated view: the Dozivaduv cannot be announced",
                      gameObject().name());
    return;
  }
  _view->On<int32_t>("RpcSetDovedozoz", [this](int32_t id) {
    // Only the master chooses; the server's stamp says who sent it.
    auto& service = net::RoomService::Of(app());
    if (service.InRoom() && service.CurrentSender() != service.Client().MasterId()) {
      app().Log().Error("\"RpcSetDovedozoz\" from player {} refused: only the master chooses the Dozivaduv",
                        service.CurrentSender());
      return;
    }
    RpcSetDovedozoz(id);
  });
}

void PlayerManager::OnDestroy() { app().ClearInstance<PlayerManager>(this); }

bool PlayerManager::IsDovedozoz() const {
  return Shared(app()).dovedozozPlayerId == net::RoomService::Of(app()).LocalPlayerId();
}

void PlayerManager::MasterChooseDovedozoz() {
  NetworkManager* network = NetworkManager::Instance();
  if (!network) {
    app().Log().Error("MasterChooseDovedozoz: no NetworkManager in this client");
    return;
  }
  if (!network->IsMaster()) return;
  PlayerId choice = network->LocalPlayerId();
  int32_t best = 0;
  for (const NetPlayer& player : network->Players()) {
    int32_t value = player.GetInt(NetworkManager::DovedozozPropertyName).value_or(0);
    if (value > best) {
      best = value;
      choice = player.ActorNumber;
    }
  }
  MasterSetDovedozoz(choice);
}

void PlayerManager::MasterSetDovedozoz(PlayerId id) {
  NetworkManager* network = NetworkManager::Instance();
  if ((network && !network->IsMaster()) || !_view) return;
  // Relayed by the server, so the master handles it in the same order as everybody.
  _view->Command("RpcSetDovedozoz", net::RpcTarget::AllViaServer, id);
}

void PlayerManager::RpcSetDovedozoz(PlayerId id) {
  Shared(app()).dovedozozPlayerId = id;
  if (id == net::RoomService::Of(app()).LocalPlayerId()) PlayerData::SetDovedozozChance(0);
  DovedozozSetEvent().Raise(id);
}

GameObject* PlayerManager::CreatePlayer(const Transform& spawnPoint) {
  return net::RoomService::Of(app()).Instantiate(playerTemplate, spawnPoint.position(), spawnPoint.rotation());
}

GameObject* PlayerManager::CreateDovedozoz(Vec3 position) {
  return net::RoomService::Of(app()).Instantiate(dovedozozTemplate, position, Quat(1, 0, 0, 0));
}

}  // namespace doz
