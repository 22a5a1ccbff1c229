/*
 * Takes a match scene from loading to the local player's character, driven by events and, on the
 * master, by a check in each frame. Start either announces the loaded scene or connects to find a
 * room. Once enough players have announced themselves the master has the Dozivaduv chosen; that
 * event starts the generator, and the built world leads to CreatePlayerObject. _isAllPlayersReady
 * ends the waiting, and _isWaitingForJoin marks a scene that is still looking for its room.
 */
#include "match/MatchStart.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/net/Watchers.h"
#include "maze/Generator2D.h"
#include "maze/RespawnCage.h"
#include "maze/RoomObject.h"
#include "session/MatchPorts.h"
#include "session/MatchWatchers.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"

namespace doz {

MatchStart* MatchStart::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<MatchStart>() : nullptr;
}

void MatchStart::Awake() {
  app().SetInstance<MatchStart>(this);
  _generator = GetComponent<Generator2D>();
  if (!_generator) app().Log().Error("The match start on {} has no maze generator beside it", gameObject().name());
  _view = GetComponent<net::ReplicatedView>();
  // Each client says once that it loaded the scene; a repeat counts nobody twice.
  if (_view)
    _view->On<>("RpcNotifyOnSceneLoad", net::SenderRule::Anyone("every client announces its own loaded scene"),
                [this]() -> Result<void> {
                  PlayerId sender = net::RoomService::Of(app()).CurrentSender();
                  // The insert both tests and records the sender, so the count below rises once
                  // for each id.
                  if (!_loadedPlayers.insert(sender).second)
                    return Failure(fmt::format("player {} announced its scene already", sender));
                  ++_loadedPlayersCount;
                  return Success();
                });
}

void MatchStart::OnDestroy() { app().ClearInstance<MatchStart>(this); }

void MatchStart::OnEnable() {
  App::CurrentScope scope(app());
  _subscriptions.push_back(NetworkManager::MasterConnectedEvent().Subscribe([this] { OnServiceConnected(); }));
  _subscriptions.push_back(NetworkManager::JoinRoomEvent().Subscribe([this](bool joined) { OnRoomJoin(joined); }));
  _subscriptions.push_back(
      PlayerManager::DovedozozSetEvent().Subscribe([this](PlayerId) { OnMasterReadyToGenerate(); }));
  if (Generator2D* generator = _generator.Get())
    _subscriptions.push_back(generator->WorldBuiltEvent.Subscribe([this] {
      // Also ends the waiting on clients that never were master: one that becomes master later
      // must not have the Dozivaduv chosen again.
      _isAllPlayersReady = true;
      CreatePlayerObject();
    }));
}

// OnEnable subscribes anew each time, so without this clear a re-enabled component would handle
// each event twice.
void MatchStart::OnDisable() { _subscriptions.clear(); }

void MatchStart::Start() {
  NetworkManager* network = NetworkManager::Instance();
  if (network && network->InRoom()) {
    CmdOnSceneLoad();
    _isWaitingForJoin = false;
  } else {
    // A match scene started outside a room finds one on its own.
    _isWaitingForJoin = true;
    if (network) network->ConnectToService();
  }
}

void MatchStart::CmdOnSceneLoad() {
  // A watcher is nobody the match waits for.
  if (MatchWatchers::IsLocalWatcher(app())) return;
  // Buffered, so that clients joining later also count the earlier announcements, whichever of
  // them is master then.
  if (_view) _view->Command("RpcNotifyOnSceneLoad", net::RpcTarget::AllBuffered);
}

void MatchStart::Update() {
  if (_isAllPlayersReady) return;
  // Only in a room: a client alone counts as master but has nobody to wait for.
  NetworkManager* network = NetworkManager::Instance();
  // Checked in each frame and not only on an announcement, because a player leaving can complete
  // the group without any call arriving.
  if (network && network->InRoom() && network->IsMaster()) MasterCheckPlayersReady();
}

void MatchStart::MasterCheckPlayersReady() {
  NetworkManager* network = NetworkManager::Instance();
  if (!network) return;
  // The room's current list: a player who left while others loaded lowers the target; watchers do not count.
  int32_t players = 0;
  for (const NetPlayer& p : network->Players())
    if (!net::IsWatcher(app(), p.ActorNumber)) ++players;
  // With four players and three announcements the master waits; if the fourth leaves, the target
  // drops to 3 and the match starts.
  if (_loadedPlayersCount >= players) MasterAllPlayersReady();
}

void MatchStart::MasterAllPlayersReady() {
  // Set before the choice, as Update would otherwise ask for another one in the next frame.
  _isAllPlayersReady = true;
  if (PlayerManager* players = PlayerManager::Instance())
    players->MasterChooseDovedozoz();
  else
    app().Log().Error("The match scene has no PlayerManager: nobody chooses the Dozivaduv");
}

void MatchStart::OnServiceConnected() {
  // A scene that started inside a room has this false and does not go looking for another.
  if (_isWaitingForJoin)
    if (NetworkManager* network = NetworkManager::Instance()) network->JoinRandomRoom();
}

void MatchStart::OnRoomJoin(bool joined) {
  NetworkManager* network = NetworkManager::Instance();
  if (!joined || !network || !network->IsMaster() || !_isWaitingForJoin) return;
  // Cleared first, so a further join event does not start the match a second time.
  _isWaitingForJoin = false;
  MasterAllPlayersReady();
}

void MatchStart::OnMasterReadyToGenerate() {
  // Runs on each client that hears of the choice; holding back all but the master is left to
  // MasterGenerate.
  if (Generator2D* generator = _generator.Get()) generator->MasterGenerate();
}

void MatchStart::CreatePlayerObject() {
  // A watcher has no character: he looks through the others'.
  if (MatchWatchers::IsLocalWatcher(app())) return;
  PlayerManager* players = PlayerManager::Instance();
  Generator2D* generator = _generator.Get();
  RoomObject* start = generator ? generator->StartRoomObject() : nullptr;
  // Both are needed for either role, as the start room holds the hunter's spawn and the cages
  // alike.
  if (!players || !start) {
    app().Log().Error("No {}: the local player's character is not created", players ? "start room" : "PlayerManager");
    return;
  }
  PlayerId local = net::RoomService::Of(app()).LocalPlayerId();
  // Back in a held seat after a restart: the character the room kept is his again.
  for (net::ReplicatedView* v : net::RoomService::Of(app()).Views()) {
    const std::string& made = v->Instantiation().templateName;
    // Two things must hold: the view belongs to the local player, and it was made from one of the
    // two character templates. His other views, whatever they are, are passed over.
    if (v->OwnerId() != local || (made != players->playerTemplate && made != players->dovedozozTemplate)) continue;
    app().Log().Info("Back in the match with his own character (view {})", v->Id());
    // The template decides the role here, not IsDovedozoz, so the character is handed to the match
    // as what it was made as.
    if (IMatchController* match = MatchController::Find(app()))
      made == players->playerTemplate ? match->SetPlayer(v->gameObject()) : match->SetDovedozoz(v->gameObject());
    // Going on would give him a second character beside the kept one.
    return;
  }
  if (players->IsDovedozoz()) {
    players->CreateDovedozoz(start->GetHunterSpawnPosition());
    return;
  }
  NetworkManager* network = NetworkManager::Instance();
  int index = network ? network->GetPlayerIndex(local) : 0;
  // Each index has its own cage, so index 2 asks for cage 2. A negative index, or no network
  // manager, falls back to cage 0.
  RespawnCage* cage = start->GetCage(std::max(index, 0));
  if (!cage || !cage->RespawnPoint()) {
    app().Log().Error("The start room {} has no cage: the local player's character is not created",
                      start->gameObject().name());
    return;
  }
  // Comes after the cage check, so a human is never created without a place to stand.
  players->CreatePlayer(*cage->RespawnPoint());
  // The player starts standing in an open cage.
  cage->CmdSetOccupied(local, false);
}

}  // namespace doz
