#pragma once
// The client core of the room service: the operations a game calls (each
// answers at once whether it was sent) and the notices it gets back from
// Service(), which the game calls from its per-frame dispatch.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rooms/Log.h"
#include "rooms/Protocol.h"
#include "rooms/Transport.h"
#include "rooms/Value.h"

namespace rooms {

// Opens a transport to another node of the service (a redirect); null when it cannot.
using TransportFactory = std::function<std::unique_ptr<ClientTransport>(const std::string& host, uint16_t port)>;

// What takes a player back to its held seat after its connection dropped:
// handed by the room's node at join and creation and renewed after each
// rejoin; single use, bound to the room, the player id and the client key the
// node handed with it. `host`/`port` are the room's node (empty host: the one
// this client reached without an address, the in-process service).
struct RejoinTicket {
  std::string host;
  uint16_t port = 0;
  std::string room;
  int32_t playerId = -1;
  Bytes token;
  // The key the node bound the token to; the rejoining connection shows it in its handshake.
  Bytes clientKey;
  // Seconds the node holds the seat after a drop.
  double graceSeconds = 0;
};

struct ClientConfig {
  std::string appId;
  std::string fixedRegion;
  Limits limits;
  LogFn log;
  // How a redirect reaches the room's node; empty: ENet with `redirectTimeoutMs`.
  TransportFactory connectTo;
  uint32_t redirectTimeoutMs = 5000;
  // How an automatic rejoin reaches the room's node again after a drop; empty:
  // the transport that dropped connects again.
  std::function<std::unique_ptr<ClientTransport>()> reconnectTo;
  // Back-off between rejoin attempts: doubling from the first delay up to the
  // last, each with up to a quarter of random jitter, while the seat is held
  // (the node's grace ends the attempts first unless it is long).
  uint32_t rejoinAttempts = 20;
  double rejoinFirstDelaySeconds = 0.25;
  double rejoinMaxDelaySeconds = 4;
  // Seconds; the steady clock when empty.
  std::function<double()> clock;
};

enum class ClientState {
  Disconnected,
  Connecting,
  ConnectedToMaster,
  InLobby,
  Joining,
  InRoom,
  Leaving,
  Disconnecting,
  // The connection dropped while in a room: the client tries to get back to its held seat.
  Reconnecting
};

// Notices, all called from Service(). Defaults ignore them.
class ClientListener {
 public:
  virtual ~ClientListener() = default;
  virtual void OnConnectedToMaster() {}
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  virtual void OnDisconnected(DisconnectCause) {}
  virtual void OnCreatedRoom() {}
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(int16_t /*code*/, const std::string& /*message*/) {}
  virtual void OnJoinRandomFailed(int16_t, const std::string&) {}
  virtual void OnCreateRoomFailed(int16_t, const std::string&) {}
  virtual void OnErrorInfo(const std::string&) {}
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEntered(const PlayerRecord&) {}
  virtual void OnPlayerLeft(const PlayerRecord&) {}
  // Another player dropped without leaving: its seat is held (it stays in
  // Players() with `reconnecting`), until it returns or the grace ends
  // (then OnPlayerLeft).
  virtual void OnPlayerReconnecting(const PlayerRecord&) {}
  virtual void OnPlayerReturned(const PlayerRecord&) {}
  // This client lost its connection in a room and tries to get back (each attempt).
  virtual void OnReconnecting(uint32_t /*attempt*/) {}
  // Back in the room as the same player id; what was missed follows (creations,
  // destroys and buffered calls made since the drop, in order, then fresh states).
  virtual void OnRejoined() {}
  virtual void OnMasterSwitched(int32_t /*newMaster*/) {}
  virtual void OnPlayerPropertiesChanged(const PlayerRecord&, const PropertyTable& /*changed*/) {}
  virtual void OnRoomListUpdate(const std::vector<RoomListing>&) {}
  virtual void OnRoomFlagsChanged() {}
  // Replicated objects and calls; `m.sender` is the server-stamped sender.
  virtual void OnInstantiate(const Message&) {}
  virtual void OnDestroy(int32_t /*sender*/, int32_t /*viewId*/) {}
  virtual void OnRpc(const Message&) {}
  virtual void OnState(int32_t /*sender*/, int32_t /*viewId*/, const Bytes&) {}
  // One voice frame of another player in the room.
  virtual void OnVoice(int32_t /*sender*/, const Bytes&) {}
  virtual void OnLoadScene(int32_t /*sender*/, const std::string&) {}
};

class Client {
 public:
  Client(ClientConfig config, ClientListener& listener);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // --- connection ---
  // `address` is the HOST:PORT the transport reaches (it goes into rejoin tickets).
  bool Connect(std::unique_ptr<ClientTransport> transport, std::string address = {});
  void Disconnect();
  bool JoinLobby();
  bool LeaveLobby();

  // --- rooms (true: the request was sent) ---
  // `roomProperties` are shown with the room in the lobby.
  bool CreateRoom(const std::string& name, const RoomOptions& options, const PropertyTable& roomProperties = {});
  bool JoinRoom(const std::string& name);
  // Any open, visible room with a place whose lobby properties hold every
  // entry of `filter` (and whose capacity is `maxPlayers`, when not 0).
  bool JoinRandomRoom(const PropertyTable& filter = {}, uint8_t maxPlayers = 0);
  bool LeaveRoom();
  // A client that holds nothing of the room (restarted) returns to its held
  // seat: it gets the replay a late joiner gets, then OnJoinedRoom with
  // LocalPlayerId() == ticket.playerId. False when it cannot start (not
  // disconnected, no transport); a refusal comes as OnJoinRoomFailed.
  bool Rejoin(std::unique_ptr<ClientTransport> transport, const RejoinTicket& ticket);
  // The ticket of the seat this client holds now (none outside a room, or
  // from a node that holds no seats).
  std::optional<RejoinTicket> CurrentRejoinTicket() const;
  bool SetRoomOpen(bool open);
  bool SetRoomVisible(bool visible);
  bool LoadScene(const std::string& name);

  // The local player's properties and nickname; outside a room they are kept
  // and go with the next join or creation. A null value removes a key.
  void SetLocalProperties(const PropertyTable& changes);
  void SetNickname(const std::string& nickname);

  // --- objects and calls ---
  // The next view id of the local player's block; 0 outside a room or when the block is used up.
  int32_t AllocateViewId();
  bool Instantiate(int32_t viewId, const std::string& templateName, const std::array<float, 3>& position,
                   const std::array<float, 4>& rotation, const std::vector<Value>& data, bool roomOwned);
  bool Destroy(int32_t viewId);
  bool Rpc(int32_t viewId, const std::string& method, Target target, int32_t targetPlayer,
           const std::vector<Value>& args);
  bool SendState(int32_t viewId, const Bytes& state);
  // A voice frame to the others in the room (unreliable); false over the bound or outside a room.
  bool SendVoice(std::span<const uint8_t> packet);
  // Puts everything queued on the wire now.
  void SendOutgoingNow();

  // Polls the transport and delivers notices while `mayContinue` holds (a
  // scene load pauses delivery; what is left waits for the next call).
  void Service(const std::function<bool()>& mayContinue = {});

  // --- state ---
  ClientState State() const { return _state; }
  bool IsConnected() const {
    return _state != ClientState::Disconnected && _state != ClientState::Connecting &&
           _state != ClientState::Reconnecting;
  }
  bool IsConnectedAndReady() const {
    return _state == ClientState::ConnectedToMaster || _state == ClientState::InLobby || _state == ClientState::InRoom;
  }
  bool InLobby() const { return _state == ClientState::InLobby; }
  bool InRoom() const { return _state == ClientState::InRoom; }
  bool IsMaster() const { return InRoom() && _localId == _masterId; }
  bool Reconnecting() const { return _state == ClientState::Reconnecting; }
  int32_t LocalPlayerId() const { return InRoom() ? _localId : HeldPlayerId(); }
  // The id of the seat held for this client while it reconnects; -1 otherwise.
  int32_t HeldPlayerId() const { return Reconnecting() ? _localId : -1; }
  int32_t MasterId() const { return InRoom() ? _masterId : -1; }
  // Ascending player ids.
  const std::vector<PlayerRecord>& Players() const { return _players; }
  const PlayerRecord* FindPlayer(int32_t id) const;
  // Outside a room: id -1 with the kept nickname and properties.
  const PlayerRecord& LocalPlayer() const;
  const std::string& RoomName() const { return _roomName; }
  const RoomOptions& RoomOptionsNow() const { return _roomOptions; }
  // The master's scene when this client joined (empty when none was loaded).
  const std::string& RoomScene() const { return _roomScene; }
  const std::string& Region() const { return _region; }
  // The node this client is connected to (empty for a node that serves alone).
  const std::string& NodeName() const { return _nodeName; }
  // The room's lobby-visible properties.
  const PropertyTable& RoomProperties() const { return _roomProperties; }
  // Redirects this client followed to another node, since it was made.
  uint64_t Redirects() const { return _redirects; }
  const ClientConfig& config() const { return _config; }
  CustomTypes& Types() { return _types; }
  const CustomTypes& Types() const { return _types; }
  size_t PendingNotices() const { return _inbox.size(); }

 private:
  void Handle(Message& m);
  bool Send(const Message& m, Channel channel = Channel::Reliable);
  bool ValidateArgs(const Message& m);
  void ClearRoom();
  void Log(LogLevel level, std::string_view text) const;
  double Now() const;
  // The automatic return to the held seat after a drop.
  void StartReconnect(DisconnectCause cause);
  void ServiceReconnect();
  void AttemptFailed(DisconnectCause cause);
  void GiveUpReconnect(const std::string& why, DisconnectCause cause);
  void Rejoined(Message& m);
  Message RejoinMessage(bool holdsRoom) const;

  struct Inbound {
    enum Type { Connected, Data, Disconnected } type;
    Bytes bytes;
    DisconnectCause cause = DisconnectCause::None;
  };
  // What a transport hands over, queued for this client's own dispatch.
  struct Inbox : TransportEvents {
    Client* client = nullptr;
    std::deque<Inbound> queue;
    void OnTransportConnected() override { queue.push_back({Inbound::Connected, {}}); }
    void OnTransportMessage(std::span<const uint8_t> bytes, Channel channel) override;
    void OnTransportDisconnected(DisconnectCause cause) override {
      queue.push_back({Inbound::Disconnected, {}, cause});
    }
  };
  // A room operation repeated on the room's node: the connection there, until
  // it answers. The first connection stays until then, so that a failure
  // leaves the client where it was.
  struct Hop {
    Message operation;  // with the ticket
    std::unique_ptr<ClientTransport> transport;
    Inbox inbox;
    bool welcomed = false;
    Bytes handedKey;      // the room's node's, taken on arrival
    Bytes presentedKey;   // shown in the handshake there
    std::string address;  // HOST:PORT of the room's node
    bool originLost = false;
    DisconnectCause originCause = DisconnectCause::None;
  };
  struct Retired {
    std::unique_ptr<ClientTransport> transport;
    Inbox inbox;
    double until = 0;  // goodbye or not, it goes then
  };
  void StartHop(const Message& redirect);
  void ServiceHop();
  void EndHop(Kind failure, int16_t code, const std::string& text);
  void Retire(std::unique_ptr<ClientTransport> transport, bool sayGoodbye);
  void ServiceRetired();
  bool Sent(const Message& m);

  ClientConfig _config;
  ClientListener& _listener;
  CustomTypes _types;
  std::unique_ptr<ClientTransport> _transport;
  Inbox _main;
  std::deque<Inbound>& _inbox = _main.queue;
  std::unique_ptr<Hop> _hop;
  std::vector<std::unique_ptr<Retired>> _retired;
  // The last room operation sent, to repeat where a redirect points.
  Message _operation;
  // Handed out by the node in its Welcome (its redirect tickets are bound to
  // it) and shown in the handshake with the room's node a redirect points to.
  Bytes _clientKey;
  // The HOST:PORT this client reached, and the seat's ticket the node handed last.
  std::string _address;
  std::optional<RejoinTicket> _ticket;
  // While reconnecting: attempts made, when the next starts, when the seat is gone,
  // whether one is under way (and welcomed), and why the connection dropped.
  struct Return {
    uint32_t attempt = 0;
    double nextAt = 0;
    double deadline = 0;
    bool connecting = false;
    bool welcomed = false;
    DisconnectCause cause = DisconnectCause::Timeout;
  };
  Return _return;
  // A restarted client's Rejoin waits for the node's Welcome.
  bool _rejoinAfterWelcome = false;
  // The scene the master loaded last (RoomScene() is the one at the join).
  std::string _currentScene;
  std::string _nodeName;
  PropertyTable _roomProperties;
  uint64_t _redirects = 0;
  ClientState _state = ClientState::Disconnected;
  ClientState _stateBeforeJoin = ClientState::ConnectedToMaster;
  DisconnectCause _refusedCause = DisconnectCause::None;
  std::string _region;
  std::string _roomName;
  std::string _roomScene;
  RoomOptions _roomOptions;
  int32_t _localId = -1;
  int32_t _masterId = -1;
  int32_t _viewSeq = 0;
  bool _createdPending = false;
  std::vector<PlayerRecord> _players;
  PlayerRecord _local;
  Bytes _scratch;
  // The state message is sent for every view at the send rate: its payload buffer is kept.
  Message _stateMessage{.kind = Kind::State};
  Message _voiceMessage{.kind = Kind::Voice};
};

}  // namespace rooms
