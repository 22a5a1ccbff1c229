#pragma once
// The match start of a match scene, one per scene (Instance()), beside the
// maze generator on its object and on its replicated view.
//
// The readiness handshake: every client announces the loaded scene
// ("RpcNotifyOnSceneLoad", buffered); the master waits until every player in
// the room has, then has the Dozivaduv chosen (PlayerManager). The choice
// reaches every client ("RpcSetDovedozoz"), and the master's generator
// generates and sends the maze (Generator2D). A scene started outside a room
// finds one on its own; alone there, its master starts at once.
//
// When the maze world exists on a client (WorldBuiltEvent), its own character
// is created in the start room: the Dozivaduv at the enemy spawn, a human in
// the cage of its index in the room, standing in it open.
#include <cstdint>
#include <set>
#include <vector>

#include "common/Types.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"

namespace doz {

class Generator2D;

namespace net {
class ReplicatedView;
}

class MatchStart : public Component {
 public:
  // The match start of the current client's scene, or null.
  static MatchStart* Instance();

  // Sends "RpcNotifyOnSceneLoad" to everybody, buffered.
  void CmdOnSceneLoad();
  void MasterCheckPlayersReady();
  void MasterAllPlayersReady();
  // PlayerManager's "RpcSetDovedozoz" arrives here on every client.
  void OnMasterReadyToGenerate();
  // Creates the local player's character in the start room.
  void CreatePlayerObject();

  // The handshake is over (master) or the maze was received (client).
  bool IsAllPlayersReady() const { return _isAllPlayersReady; }
  int32_t LoadedPlayersCount() const { return _loadedPlayersCount; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnServiceConnected();
  void OnRoomJoin(bool joined);

  Ref<Generator2D> _generator;
  net::ReplicatedView* _view = nullptr;
  int32_t _loadedPlayersCount = 0;
  std::set<PlayerId> _loadedPlayers;  // who announced its loaded scene
  bool _isAllPlayersReady = false;
  bool _isWaitingForJoin = false;
  std::vector<Subscription> _subscriptions;
};

}  // namespace doz
