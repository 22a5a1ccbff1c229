#pragma once
// A client's room service inside the engine: the client core, its dispatch in
// the frame loop (paused while a scene loads), the outgoing flush, network
// instantiation by template name, network destroy, the views by id, scene
// synchronisation and the master-switch notice. One per App, in its Services().
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Types.h"
#include "engine/Event.h"
#include "engine/Logger.h"
#include "engine/Mathf.h"
#include "engine/Ref.h"
#include "engine/net/ViewStateBatch.h"
#include "rooms/Client.h"
#include "rooms/Loopback.h"

namespace doz {
class App;
class GameObject;
}  // namespace doz

namespace doz::net {

class ReplicatedView;

struct RoomServiceConfig {
  std::string appId = "dozivaduv";
  std::string fixedRegion = "eu";
  // "HOST:PORT" of a dozivaduv-roomd; empty: the embedded in-process service.
  std::string server;
  // A shared in-process network (tests and the simulator); wins over `server`.
  rooms::LoopbackNetwork* loopback = nullptr;
  // Another client's embedded service (see SameServiceConfig), held as long as
  // this client lives; wins over `server`, after `loopback`.
  std::shared_ptr<rooms::LoopbackNetwork> sharedLoopback;
  // State sends per second: each is one message carrying every view this
  // client controls whose state changed.
  float sendRate = 10.0f;
  // Seconds after which an unchanged state is sent again (it travels
  // unreliably, and a state can outrun its object's creation); 0: never.
  float stateRefreshSeconds = 1.0f;
  uint32_t timeoutMs = 10000;
  rooms::Limits limits;
  // What one sender's calls, creations and states may write to this client's
  // log per window (as the server bounds a connection's): past it the lines
  // are held back and one summary tells how many.
  size_t logLinesPerWindow = 10;
  double logWindowSeconds = 10;
};

// What went over this client's connection since it was made: every message
// and its encoded bytes, each way (the simulator's and the metrics' figures).
struct TrafficStats {
  uint64_t messagesIn = 0;
  uint64_t bytesIn = 0;
  uint64_t messagesOut = 0;
  uint64_t bytesOut = 0;
};

class RoomService : private rooms::ClientListener {
 public:
  RoomService(App& app, RoomServiceConfig config = {});
  ~RoomService() override;
  RoomService(const RoomService&) = delete;
  RoomService& operator=(const RoomService&) = delete;

  // The App's service, made with the default settings on first use.
  static RoomService& Of(App& app);
  static RoomService* Find(App& app);

  App& app() const { return _app; }
  rooms::Client& Client() { return _client; }
  const rooms::Client& Client() const { return _client; }
  const RoomServiceConfig& config() const { return _config; }
  rooms::CustomTypes& Types() { return _client.Types(); }

  // Connects with the configured settings; false when the attempt cannot start.
  bool Connect();
  // The settings of another client of this process that must meet this one:
  // the same server, the same loopback network, or this client's embedded
  // in-process service (made now when it does not exist yet), which then
  // lives until the last client using it is gone. The way bot clients join a
  // player who plays without a server.
  RoomServiceConfig SameServiceConfig();
  bool InRoom() const { return _client.InRoom(); }
  const TrafficStats& Traffic() const { return *_traffic; }
  // True while in no room: a client alone counts as master.
  // While reconnecting it does not: the master role went to another player.
  bool CountsAsMaster() const { return !_client.Reconnecting() && (!_client.InRoom() || _client.IsMaster()); }
  PlayerId LocalPlayerId() const { return _client.LocalPlayerId(); }
  // The local client lost its connection in a room and tries to get back; its
  // game objects stay as they are meanwhile.
  bool Reconnecting() const { return _client.Reconnecting(); }
  // Whether `player`'s seat is held after a drop (false for unknown ids).
  bool IsReconnecting(PlayerId player) const;
  // The ticket back to the seat this client holds (a restarted game keeps it
  // to offer a return to the match), and the return itself.
  std::optional<rooms::RejoinTicket> RejoinTicket() const { return _client.CurrentRejoinTicket(); }
  bool Rejoin(const rooms::RejoinTicket& ticket);
  // The sender of the call being handled (the local id for a local call).
  PlayerId CurrentSender() const { return _currentSender; }

  // --- objects ---
  // Builds the template here and on every client of the room; the root gets a
  // ReplicatedView when the template has none. Room objects (master only)
  // belong to the room and outlive their creator. Null (logged) on refusal.
  GameObject* Instantiate(const std::string& templateName, Vec3 position, Quat rotation,
                          std::vector<rooms::Value> data = {}, bool roomObject = false);
  GameObject* InstantiateRoomObject(const std::string& templateName, Vec3 position, Quat rotation,
                                    std::vector<rooms::Value> data = {}) {
    return Instantiate(templateName, position, rotation, std::move(data), true);
  }
  // Destroys a replicated object here and on every client; only its
  // controller may. False (logged) otherwise.
  bool Destroy(GameObject& object);
  ReplicatedView* FindView(ViewId id) const;
  size_t ViewCount() const { return _views.size(); }
  // Every replicated object this client has (far fewer than its objects: a
  // cheap way to look over the match's characters, enemies and items).
  std::vector<ReplicatedView*> Views() const;

  // --- scenes ---
  // The master loads a scene for the whole room (alone: just here).
  bool LoadLevel(const std::string& sceneName);
  void SetAutomaticallySyncScene(bool on) { _syncScene = on; }
  bool AutomaticallySyncScene() const { return _syncScene; }
  // Fixed ids for scene objects: the same creation order gives the same ids on every client.
  ViewId NextSceneViewId();

  // --- notices, raised from the dispatch ---
  Event<> connectedToMaster;
  Event<> joinedLobby;
  Event<> leftLobby;
  Event<rooms::DisconnectCause> disconnected;
  Event<> createdRoom;
  Event<> joinedRoom;
  Event<> leftRoom;
  Event<int16_t, const std::string&> joinRoomFailed;
  Event<int16_t, const std::string&> joinRandomFailed;
  Event<int16_t, const std::string&> createRoomFailed;
  Event<const std::string&> errorInfo;
  Event<const rooms::PlayerRecord&> playerEntered;
  Event<const rooms::PlayerRecord&> playerLeft;
  // Another player's seat is held after a drop, and the same player is back.
  Event<const rooms::PlayerRecord&> playerReconnecting;
  Event<const rooms::PlayerRecord&> playerReturned;
  // The local client's attempts to get back (the attempt's number), and its return.
  Event<uint32_t> reconnecting;
  Event<> rejoined;
  Event<PlayerId> masterSwitched;
  Event<const rooms::PlayerRecord&, const rooms::PropertyTable&> playerPropertiesChanged;
  Event<const std::vector<rooms::RoomListing>&> roomListUpdated;
  // A voice frame of another player in the room (the desktop's voice chat decodes it).
  Event<PlayerId, const rooms::Bytes&> voiceReceived;

  // One encoded voice frame to the others in the room; false outside a room or over the bound.
  bool SendVoice(std::span<const uint8_t> packet) { return _client.SendVoice(packet); }

  // A line a remote sender caused, within its allowance (the text is made only
  // when written). The local player's own lines pass as they are.
  template <class Text>
  void SenderLog(PlayerId sender, LogLevel level, Text text) {
    if (Admit(sender)) WriteUngated(level, text());
  }
  // Lines held back so far from each sender, in total (tests and the sim's figures).
  uint64_t HeldBackLines() const { return _heldTotal; }

  // While alive, every line the App logs counts against `sender`'s allowance
  // (a handler of its call runs). kNoPlayer or the local player: no allowance.
  class SenderScope {
   public:
    SenderScope(RoomService* service, PlayerId sender);
    ~SenderScope();
    SenderScope(const SenderScope&) = delete;
    SenderScope& operator=(const SenderScope&) = delete;

   private:
    RoomService* _service = nullptr;
    Logger::Gate _previous;
  };

  // The hooks' work, public for tools that drive a client without a frame loop.
  void Dispatch();
  void Flush();

 private:
  friend class ReplicatedView;
  bool RegisterView(ReplicatedView& view);
  void UnregisterView(ReplicatedView& view);
  ReplicatedView* Spawn(const std::string& templateName, Vec3 position, Quat rotation, ViewId id, PlayerId owner,
                        PlayerId sender, std::vector<rooms::Value> data);
  bool Call(ReplicatedView& view, const std::string& method, rooms::Target target, PlayerId player,
            const std::vector<rooms::Value>& args);
  void RunLocal(ReplicatedView& view, const std::string& method, const std::vector<rooms::Value>& args);
  void DestroyInstantiated();
  // The sender's allowance: true when one more line may be written. Rolls
  // its window first (writing the summary of what it held back).
  bool Admit(PlayerId sender);
  void WriteUngated(LogLevel level, std::string_view text);
  struct LogGate {
    double windowStart = -1e300;
    size_t lines = 0;
    uint64_t held = 0;
  };
  void WriteSummary(PlayerId sender, LogGate& g);
  // Summaries of the senders whose window passed.
  void WriteHeldSummaries();
  std::unordered_map<PlayerId, LogGate> _logGates;
  uint64_t _heldTotal = 0;
  void SendStates();
  void ResendStates();
  rooms::LoopbackNetwork& Embedded();
  // A new transport to the configured service (loopback, shared, remote or embedded); null when none.
  std::unique_ptr<rooms::ClientTransport> OpenTransport();

  // ClientListener
  void OnConnectedToMaster() override { connectedToMaster.Raise(); }
  void OnJoinedLobby() override { joinedLobby.Raise(); }
  void OnLeftLobby() override { leftLobby.Raise(); }
  void OnDisconnected(rooms::DisconnectCause cause) override;
  void OnCreatedRoom() override { createdRoom.Raise(); }
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(int16_t code, const std::string& m) override { joinRoomFailed.Raise(code, m); }
  void OnJoinRandomFailed(int16_t code, const std::string& m) override { joinRandomFailed.Raise(code, m); }
  void OnCreateRoomFailed(int16_t code, const std::string& m) override { createRoomFailed.Raise(code, m); }
  void OnErrorInfo(const std::string& text) override { errorInfo.Raise(text); }
  void OnLeftRoom() override;
  void OnPlayerEntered(const rooms::PlayerRecord& p) override;
  void OnPlayerLeft(const rooms::PlayerRecord& p) override { playerLeft.Raise(p); }
  void OnPlayerReconnecting(const rooms::PlayerRecord& p) override { playerReconnecting.Raise(p); }
  void OnPlayerReturned(const rooms::PlayerRecord& p) override;
  void OnReconnecting(uint32_t attempt) override { reconnecting.Raise(attempt); }
  void OnRejoined() override;
  void OnMasterSwitched(int32_t id) override;
  void OnPlayerPropertiesChanged(const rooms::PlayerRecord& p, const rooms::PropertyTable& c) override {
    playerPropertiesChanged.Raise(p, c);
  }
  void OnRoomListUpdate(const std::vector<rooms::RoomListing>& list) override { roomListUpdated.Raise(list); }
  void OnInstantiate(const rooms::Message& m) override;
  void OnDestroy(int32_t sender, int32_t viewId) override;
  void OnRpc(const rooms::Message& m) override;
  void OnState(int32_t sender, int32_t viewId, const rooms::Bytes& state) override;
  void OnLoadScene(int32_t sender, const std::string& name) override;
  void OnVoice(int32_t sender, const rooms::Bytes& packet) override { voiceReceived.Raise(sender, packet); }

  App& _app;
  RoomServiceConfig _config;
  // Declared before the client: the client's transport still talks to the
  // embedded service while the client is torn down. Shared with the other
  // clients of this process that joined it.
  std::shared_ptr<rooms::LoopbackNetwork> _embedded;
  rooms::Client _client;
  // Shared with the counting wrapper around the transport, which the client owns.
  std::shared_ptr<TrafficStats> _traffic = std::make_shared<TrafficStats>();
  std::unordered_map<ViewId, Ref<ReplicatedView>> _views;
  bool _syncScene = true;
  PlayerId _currentSender = kNoPlayer;
  ViewId _offlineViewSeq = 0;
  ViewId _sceneViewSeq = 0;
  float _sendTimer = 0;
  rooms::Bytes _statePiece, _stateScratch;
  std::vector<ViewStateEntry> _stateEntries;
  Subscription _dispatchHook, _flushHook, _sceneHook;
};

}  // namespace doz::net
