/*
 * Runs a client's session with a server: it turns calls into encoded messages, and queued
 * transport events into state changes and listener calls. Requests mostly just send and move
 * `_state` to a waiting value; the answer arrives later through Service, which polls the
 * transport, drains the queue and passes each decoded message to Handle. When a room lives on
 * another node, a second connection is made in `_hop` while the first stays open, and takes its
 * place once the room is entered. Replaced connections are polled a little longer so that their
 * goodbyes get out. After a timeout in a room, Service retries with the saved ticket, and the
 * roster kept from before is compared with the new one. Progress depends on Service being called
 * regularly.
 */
#include "rooms/Client.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "rooms/Batch.h"
#include "rooms/EnetTransport.h"
#include "rooms/LogText.h"
#include "rooms/OsRandom.h"
#include "rooms/RemoteTransport.h"

namespace rooms {

Client::Client(ClientConfig config, ClientListener& listener) : _config(std::move(config)), _listener(listener) {
  // The inbox reads the message limit and logs through this pointer, so it has to be set before
  // the first Poll.
  _main.client = this;
}

Client::~Client() {
  // Connections still open say goodbye, so that their nodes need not time them out.
  if (_hop && _hop->transport) _hop->transport->Disconnect();
  // Retire has already sent the goodbye and begun the disconnect on these; no later Service will
  // poll them, so this is their last push.
  for (auto& r : _retired) r->transport->Flush();
}

void Client::Log(LogLevel level, std::string_view text) const {
  if (_config.log) _config.log(level, text);
}

// The members change only once the transport has accepted the attempt, so a failed call leaves the
// client as it was, though the transport passed in is used up. True means no more than Connecting:
// the listener hears of success when the Welcome is handled.
bool Client::Connect(std::unique_ptr<ClientTransport> transport, std::string address) {
  if (_state != ClientState::Disconnected || !transport) return false;
  if (!transport->Connect()) return false;
  _transport = std::move(transport);
  _address = std::move(address);
  // Events left from an earlier connection would otherwise be taken for events of this one.
  _inbox.clear();
  _hop.reset();
  _nodeName.clear();
  _refusedCause = DisconnectCause::None;
  _state = ClientState::Connecting;
  return true;
}

// Does not call the listener itself. OnDisconnected comes from Service when it handles a
// Disconnected event, and where no connection is left to report one, the event is queued here by
// hand.
void Client::Disconnect() {
  if (_hop) {
    // The room's node gets a Bye only if it had welcomed this client; `originLost` is read before
    // the hop that holds it is destroyed.
    Retire(std::move(_hop->transport), _hop->welcomed);
    bool originLost = _hop->originLost;
    _hop.reset();
    if (originLost) {
      // The first node is gone already: nothing is left to close.
      _inbox.push_back({Inbound::Disconnected, {}, DisconnectCause::ClientDisconnect});
      _state = ClientState::Disconnecting;
      return;
    }
  }
  if (_state == ClientState::Reconnecting) {
    // Nothing is left to say goodbye on: the seat runs out on the node by itself.
    if (_return.connecting && _transport) _transport->Disconnect();
    // With the queue emptied first, the event queued here is the next one handled, and Service
    // ends the session on it before any later event of the transport.
    _inbox.clear();
    _inbox.push_back({Inbound::Disconnected, {}, DisconnectCause::ClientDisconnect});
    _return = {};
    _state = ClientState::Disconnecting;
    return;
  }
  if (_state == ClientState::Disconnected || _state == ClientState::Disconnecting || !_transport) return;
  // The Bye is flushed before the disconnect so that it leaves ahead of it.
  if (IsConnected()) Send(Message{.kind = Kind::Bye});
  _transport->Flush();
  _transport->Disconnect();
  _state = ClientState::Disconnecting;
}

// True means handed to the transport, not received by the server. A message of exactly
// `maxMessageBytes` still goes; a longer one is logged and refused before the transport sees it.
// Callers that change `_state` do so only after true.
bool Client::Send(const Message& m, Channel channel) {
  if (!_transport) return false;
  _scratch.clear();
  Encode(m, _scratch);
  if (_scratch.size() > _config.limits.maxMessageBytes) {
    Log(LogLevel::Error, fmt::format("{} not sent: {} bytes over the bound of {}", KindName(m.kind), _scratch.size(),
                                     _config.limits.maxMessageBytes));
    return false;
  }
  _transport->Send(_scratch, channel);
  return true;
}

// The state stays ConnectedToMaster until LobbyEntered is handled, just as LeaveLobby leaves it at
// InLobby until LobbyLeft.
bool Client::JoinLobby() {
  if (_state != ClientState::ConnectedToMaster) return false;
  return Send(Message{.kind = Kind::JoinLobby});
}

bool Client::LeaveLobby() {
  if (_state != ClientState::InLobby) return false;
  return Send(Message{.kind = Kind::LeaveLobby});
}

// A room operation: sent, kept in case a redirect asks for it elsewhere, and the client is joining.
bool Client::Sent(const Message& m) {
  if (_state != ClientState::ConnectedToMaster && _state != ClientState::InLobby) return false;
  if (!Send(m)) return false;
  // StartHop matches a redirect against this copy, and a failed join goes back to the state saved
  // next to it. Both are set after the send, so a refused send leaves the client where it was.
  _operation = m;
  _stateBeforeJoin = _state;
  _state = ClientState::Joining;
  return true;
}

// The nickname and properties travel with the request, because SetNickname and SetLocalProperties
// send nothing while the client is outside a room.
bool Client::CreateRoom(const std::string& name, const RoomOptions& options, const PropertyTable& roomProperties) {
  return Sent(Message{.kind = Kind::CreateRoom,
                      .name = name,
                      .text = _local.nickname,
                      .properties = _local.properties,
                      .roomProperties = roomProperties,
                      .options = options});
}

bool Client::JoinRoom(const std::string& name) {
  return Sent(Message{.kind = Kind::JoinRoom, .name = name, .text = _local.nickname, .properties = _local.properties});
}

// The wanted room size travels in `code` and the filter in `roomProperties`. The name stays empty,
// and a redirect fills it in with the room that was picked.
bool Client::JoinRandomRoom(const PropertyTable& filter, uint8_t maxPlayers) {
  return Sent(Message{.kind = Kind::JoinRandom,
                      .code = maxPlayers,
                      .text = _local.nickname,
                      .properties = _local.properties,
                      .roomProperties = filter});
}

bool Client::LeaveRoom() {
  if (_state != ClientState::InRoom) return false;
  if (!Send(Message{.kind = Kind::LeaveRoom})) return false;
  _state = ClientState::Leaving;
  return true;
}

// Only opens the connection; the Rejoin message itself goes out when the Welcome is handled. A
// ticket without a host connects with an empty address.
bool Client::Rejoin(std::unique_ptr<ClientTransport> transport, const RejoinTicket& ticket) {
  if (_state != ClientState::Disconnected || !transport || ticket.token.empty() || ticket.playerId <= 0) return false;
  // The handshake shows the key the token is bound to.
  Bytes key = _clientKey;
  // Set before Connect and put back if Connect fails, so that a failed call does not cost the
  // client the key it had.
  _clientKey = ticket.clientKey;
  std::string address = ticket.host.empty() ? std::string() : fmt::format("{}:{}", ticket.host, ticket.port);
  if (!Connect(std::move(transport), address)) {
    _clientKey = std::move(key);
    return false;
  }
  _ticket = ticket;
  _rejoinAfterWelcome = true;
  return true;
}

// While a rejoin is still waiting for its answer the ticket is held but not handed out.
std::optional<RejoinTicket> Client::CurrentRejoinTicket() const {
  return InRoom() || Reconnecting() ? _ticket : std::nullopt;
}

// Needs `_ticket` to be set, as it is read without a check. `holdsRoom` is true for a client that
// kept its room state through a drop, and false for one that starts afresh.
Message Client::RejoinMessage(bool holdsRoom) const {
  return Message{.kind = Kind::Rejoin,
                 .playerId = _ticket->playerId,
                 .code = static_cast<int16_t>(holdsRoom ? 1 : 0),
                 .name = _ticket->room,
                 .payload = _ticket->token};
}

// `playerId` carries a mask that tells which flag the message is about, and the RoomFlags notice
// is read the same way. `_roomOptions` is not touched here: it changes when that notice arrives.
bool Client::SetRoomOpen(bool open) {
  if (!InRoom()) return false;
  Message m{.kind = Kind::SetRoomFlags, .playerId = kSetOpen};
  m.options.isOpen = open;
  return Send(m);
}

bool Client::SetRoomVisible(bool visible) {
  if (!InRoom()) return false;
  Message m{.kind = Kind::SetRoomFlags, .playerId = kSetVisible};
  m.options.isVisible = visible;
  return Send(m);
}

// The current scene changes when the LoadScene notice is handled, not here.
bool Client::LoadScene(const std::string& name) {
  if (!InRoom()) return false;
  return Send(Message{.kind = Kind::LoadScene, .name = name});
}

namespace {
// A null value removes its key; any other sets it.
void ApplyChanges(PropertyTable& into, const PropertyTable& changes) {
  for (auto& [k, v] : changes) {
    if (v.IsNull())
      into.erase(k);
    else
      into[k] = v;
  }
}
}  // namespace

// The local copy changes in or out of a room, so that the next create or join carries it. In a
// room only the changes are sent, null values included, since those remove keys.
void Client::SetLocalProperties(const PropertyTable& changes) {
  ApplyChanges(_local.properties, changes);
  if (!InRoom()) return;
  Send(Message{.kind = Kind::SetProperties, .properties = changes});
  // With `broadcastPropsChangeToAll` set, this client's roster entry is left to the
  // PlayerProperties notice. Without it the entry is updated here, or LocalPlayer would go on
  // showing the old values.
  if (!_roomOptions.broadcastPropsChangeToAll)
    for (auto& p : _players)
      if (p.id == _localId) ApplyChanges(p.properties, changes);
}

void Client::SetNickname(const std::string& nickname) {
  _local.nickname = nickname;
  if (InRoom()) Send(Message{.kind = Kind::SetNickname, .text = nickname});
}

// Each player has a block of `kViewIdsPerPlayer` ids: the first id of player 3 is 3 *
// kViewIdsPerPlayer + 1. The offset stops at kViewIdsPerPlayer - 1, so it cannot run into player
// 4's block, and dividing an id by the block size gives back its player. 0 means outside a room or
// block used up.
int32_t Client::AllocateViewId() {
  if (!InRoom() || _viewSeq + 1 >= kViewIdsPerPlayer) return 0;
  return _localId * kViewIdsPerPlayer + ++_viewSeq;
}

// Only sends. OnInstantiate is called when an Instantiate message comes from the server, after its
// arguments have passed ValidateArgs.
bool Client::Instantiate(int32_t viewId, const std::string& templateName, const std::array<float, 3>& position,
                         const std::array<float, 4>& rotation, const std::vector<Value>& data, bool roomOwned) {
  if (!InRoom()) return false;
  return Send(Message{.kind = Kind::Instantiate,
                      .viewId = viewId,
                      .flag = roomOwned,
                      .name = templateName,
                      .position = position,
                      .rotation = rotation,
                      .args = data});
}

bool Client::Destroy(int32_t viewId) {
  if (!InRoom()) return false;
  return Send(Message{.kind = Kind::Destroy, .viewId = viewId});
}

bool Client::Rpc(int32_t viewId, const std::string& method, Target target, int32_t targetPlayer,
                 const std::vector<Value>& args) {
  if (!InRoom()) return false;
  return Send(Message{
      .kind = Kind::Rpc, .viewId = viewId, .playerId = targetPlayer, .target = target, .name = method, .args = args});
}

// Goes unreliably, so a lost state is not sent again and the next one has to make up for it. The
// same message object serves each call, with only the view and payload replaced.
bool Client::SendState(int32_t viewId, const Bytes& state) {
  if (!InRoom()) return false;
  _stateMessage.viewId = viewId;
  _stateMessage.payload.assign(state.begin(), state.end());
  return Send(_stateMessage, Channel::Unreliable);
}

bool Client::SendVoice(std::span<const uint8_t> packet) {
  if (!InRoom() || packet.size() > _config.limits.maxVoiceBytes) return false;
  _voiceMessage.payload.assign(packet.begin(), packet.end());
  return Send(_voiceMessage, Channel::Unreliable);
}

void Client::SendOutgoingNow() {
  if (_transport) _transport->Flush();
}

// Only queues. Decoding and listener calls wait until Service or ServiceHop drains the queue, so
// the bytes are copied to outlive this call.
void Client::Inbox::OnTransportMessage(std::span<const uint8_t> bytes, Channel) {
  if (!IsBatch(bytes)) {
    queue.push_back({Inbound::Data, Bytes(bytes.begin(), bytes.end())});
    return;
  }
  // The callback returns true each time, so the whole frame is queued. If a length is bad, the
  // messages before it stay queued and only the rest is lost.
  auto framed = ForEachInBatch(bytes, client->_config.limits.maxMessageBytes, [&](std::span<const uint8_t> part) {
    queue.push_back({Inbound::Data, Bytes(part.begin(), part.end())});
    return true;
  });
  if (!framed)
    client->Log(LogLevel::Error, fmt::format("dropped the rest of a batch from the server: {}", framed.Error()));
}

// The order matters: a reconnect attempt started first is polled in the same call, and a hop that
// arrives replaces `_transport` and `_inbox` before the queue is drained. `mayContinue` is asked
// before each message, and when it says no the remaining messages wait for the next call.
void Client::Service(const std::function<bool()>& mayContinue) {
  if (_state == ClientState::Reconnecting) ServiceReconnect();
  if (_transport) _transport->Poll(_main);
  if (!_retired.empty()) ServiceRetired();
  if (_hop) ServiceHop();
  Message m;
  while (!_inbox.empty()) {
    if (mayContinue && !mayContinue()) return;
    // Taken off the queue before it is handled, because handling may clear the queue or add to it.
    Inbound in = std::move(_inbox.front());
    _inbox.pop_front();
    switch (in.type) {
      case Inbound::Connected:
        // A connection that completes after the client has called Disconnect gets no Hello.
        if (_state != ClientState::Connecting && !(_state == ClientState::Reconnecting && _return.connecting)) break;
        // On a reconnect this shows the key received earlier, which the seat's token is bound to.
        Send(Message{.kind = Kind::Hello,
                     .code = static_cast<int16_t>(kProtocolVersion),
                     .name = _config.appId,
                     .text = _config.fixedRegion,
                     .payload = _clientKey});
        _transport->Flush();
        break;
      case Inbound::Disconnected: {
        if (_state == ClientState::Disconnected) break;
        if (_hop) {
          // The first node went while the room's node is being reached: the outcome there decides.
          _hop->originLost = true;
          _hop->originCause = _refusedCause != DisconnectCause::None ? _refusedCause : in.cause;
          // The state stays Joining. If the hop succeeds, its transport fills this place; if it
          // fails, EndHop queues the disconnect kept here.
          _transport.reset();
          break;
        }
        // A refusal noted by Handle says more than the cause the transport gives for the closing
        // that follows it.
        DisconnectCause cause = _refusedCause != DisconnectCause::None ? _refusedCause : in.cause;
        if (_state == ClientState::Reconnecting) {
          // With no attempt under way the event belongs to a line already given up, so it does not
          // count as a failure.
          if (_return.connecting) AttemptFailed(cause);
          break;
        }
        // A line gone silent in a room: the node holds the seat for a while, and
        // this client goes back to it. A node that ended the connection itself holds nothing.
        if (_state == ClientState::InRoom && _ticket && cause == DisconnectCause::Timeout) {
          StartReconnect(cause);
          return;
        }
        // Everything is reset before the listener is called, so OnDisconnected may call Connect at
        // once. The return right after it keeps this loop off the new connection's queue.
        ClearRoom();
        _state = ClientState::Disconnected;
        _transport.reset();
        _inbox.clear();
        _listener.OnDisconnected(cause);
        return;
      }
      case Inbound::Data:
        if (auto decoded = Decode(in.bytes, _config.limits, m); !decoded) {
          Log(LogLevel::Error, fmt::format("dropped a message from the server: {}", decoded.Error()));
          break;
        }
        Handle(m);
        break;
    }
  }
}

// Forgets the room together with the ticket to it, so no Rejoin message can be built afterwards.
// `_state` is left to the caller, and anything still wanted, such as the room name for a log line,
// must be read first.
void Client::ClearRoom() {
  _ticket.reset();
  _return = {};
  _currentScene.clear();
  _players.clear();
  _roomProperties.clear();
  _roomName.clear();
  _roomScene.clear();
  _localId = -1;
  _masterId = -1;
  _viewSeq = 0;
  _createdPending = false;
}

// The pointer goes into `_players` and holds only until the roster next changes; null when nobody
// has this id.
const PlayerRecord* Client::FindPlayer(int32_t id) const {
  for (const PlayerRecord& p : _players)
    if (p.id == id) return &p;
  return nullptr;
}

// Outside a room, or while the roster has no entry for this client, the answer is the local copy
// that the setters maintain.
const PlayerRecord& Client::LocalPlayer() const {
  if (InRoom())
    if (const PlayerRecord* p = FindPlayer(_localId)) return *p;
  return _local;
}

// One bad argument drops the whole message, so the listener does not see a call with part of its
// arguments.
bool Client::ValidateArgs(const Message& m) {
  for (const Value& v : m.args)
    if (auto valid = _types.Validate(v); !valid) {
      Log(LogLevel::Error, fmt::format("dropped {} \"{}\" of view {} from player {}: {}", KindName(m.kind), m.name,
                                       m.viewId, m.sender, valid.Error()));
      return false;
    }
  return true;
}

// The first switch moves the session along, the second passes on notices of the room. StartHop and
// EndHop also call this with failure messages they build themselves, so those take the same way as
// failures sent by a server.
void Client::Handle(Message& m) {
  // Noted before the first switch, since that may enter or leave a room. A notice needs the client
  // to be in a room both before and after it, so RoomJoined itself does not reach the second
  // switch.
  bool inRoom = InRoom();
  switch (m.kind) {
    case Kind::Welcome:
      if (_state == ClientState::Reconnecting) {
        if (!_return.connecting || _return.welcomed) return;
        _return.welcomed = true;
        _region = m.text;
        _nodeName = m.name;
        _clientKey = m.payload;
        Send(RejoinMessage(true));
        _transport->Flush();
        return;
      }
      if (_state != ClientState::Connecting) return;
      _region = m.text;
      _nodeName = m.name;
      // The key this node's redirect tickets are bound to, shown to the room's node when one is followed.
      _clientKey = m.payload;
      _state = ClientState::ConnectedToMaster;
      if (_rejoinAfterWelcome) {
        // A restarted client goes straight back to its seat.
        _rejoinAfterWelcome = false;
        // Sent accepts only a client on the master server or in the lobby, hence the state set
        // above. OnConnectedToMaster is not called on this path; RejoinFailed calls it if the seat
        // is refused.
        Sent(RejoinMessage(false));
        _transport->Flush();
        return;
      }
      _listener.OnConnectedToMaster();
      break;
    case Kind::Refused:
      // A full server says so with its own code; any other refusal is of the protocol version.
      if (m.code == kServerFull) {
        Log(LogLevel::Error, fmt::format("the server refused the connection: {}", m.text));
        // Only noted: the connection is still up, and the Disconnected event that ends it reports
        // this cause.
        _refusedCause = DisconnectCause::ServerDisconnect;
      } else {
        Log(LogLevel::Error,
            fmt::format("the server refused the connection: {} (it speaks protocol {})", m.text, m.code));
        _refusedCause = DisconnectCause::ProtocolMismatch;
      }
      break;
    case Kind::LobbyEntered:
      if (_state == ClientState::ConnectedToMaster) _state = ClientState::InLobby;
      _listener.OnJoinedLobby();
      break;
    case Kind::LobbyLeft:
      if (_state == ClientState::InLobby) _state = ClientState::ConnectedToMaster;
      // The lobby was left while a join is pending, so if that join fails the client must not be
      // put back into the lobby.
      if (_state == ClientState::Joining) _stateBeforeJoin = ClientState::ConnectedToMaster;
      _listener.OnLeftLobby();
      break;
    case Kind::RoomList: _listener.OnRoomListUpdate(m.rooms); break;
    // Held until RoomJoined, so that OnCreatedRoom is called with the room's data already in
    // place.
    case Kind::RoomCreated: _createdPending = true; break;
    case Kind::RoomJoined: {
      if (_state == ClientState::Reconnecting) {
        if (_return.welcomed) Rejoined(m);
        return;
      }
      if (_state != ClientState::Joining) return;
      _state = ClientState::InRoom;
      _roomName = m.name;
      _roomOptions = m.options;
      _roomScene = m.text;
      _currentScene = m.text;
      _roomProperties = std::move(m.roomProperties);
      _localId = m.playerId;
      _masterId = m.masterId;
      _viewSeq = 0;
      _players = std::move(m.players);
      // PlayerEntered finds its place by binary search, which needs the roster in order of id.
      std::sort(_players.begin(), _players.end(), [](auto& a, auto& b) { return a.id < b.id; });
      if (_createdPending) {
        _createdPending = false;
        _listener.OnCreatedRoom();
      }
      _listener.OnJoinedRoom();
      break;
    }
    case Kind::JoinFailed:
    case Kind::RandomJoinFailed:
    case Kind::CreateFailed:
      // The state goes back before the listener hears of the failure, so the listener can try
      // another room from inside the callback.
      if (_state == ClientState::Joining) _state = _stateBeforeJoin;
      if (m.kind == Kind::JoinFailed) _listener.OnJoinRoomFailed(m.code, m.text);
      if (m.kind == Kind::RandomJoinFailed) _listener.OnJoinRandomFailed(m.code, m.text);
      if (m.kind == Kind::CreateFailed) _listener.OnCreateRoomFailed(m.code, m.text);
      break;
    case Kind::RoomLeft:
      ClearRoom();
      _state = ClientState::ConnectedToMaster;
      // The state is looked at again after this call, because the listener may already have joined
      // another room or disconnected.
      _listener.OnLeftRoom();
      // Back on the master server, as after connecting.
      if (_state == ClientState::ConnectedToMaster) _listener.OnConnectedToMaster();
      break;
    case Kind::ErrorInfo: _listener.OnErrorInfo(m.text); break;
    case Kind::RejoinToken:
      // A token counts only for the room and the player this client is now; it is stored with the
      // key in use, which Rejoin has to show again.
      if (!InRoom() || m.name != _roomName || m.playerId != _localId || m.payload.empty()) return;
      {
        RejoinTicket t{.room = m.name, .playerId = m.playerId, .token = m.payload, .clientKey = _clientKey};
        // A negative grace counts as zero. An address that cannot be split into host and port
        // leaves the host empty.
        t.graceSeconds = std::max<int16_t>(m.code, 0);
        if (!_address.empty() && !ParseHostPort(_address, t.host, t.port)) t.host.clear();
        _ticket = std::move(t);
      }
      return;
    case Kind::RejoinFailed:
      // After a drop, a refusal ends the whole session. For a restarted client, further down, it
      // is an ordinary failed join and the connection stays.
      if (_state == ClientState::Reconnecting) {
        Log(LogLevel::Error, fmt::format("the room's server did not take this client back: {}", m.text));
        return GiveUpReconnect(m.text, DisconnectCause::ServerDisconnect);
      }
      if (_state != ClientState::Joining || _operation.kind != Kind::Rejoin) return;
      Log(LogLevel::Error, fmt::format("the room's server did not take this client back: {}", m.text));
      _state = _stateBeforeJoin;
      _ticket.reset();
      _listener.OnJoinRoomFailed(m.code, m.text);
      if (_state == ClientState::ConnectedToMaster) _listener.OnConnectedToMaster();
      return;
    case Kind::Redirect: StartHop(m); break;
    default: break;
  }
  if (!inRoom || !InRoom()) return;
  // Notices of the room this client is in.
  switch (m.kind) {
    case Kind::PlayerEntered: {
      if (m.players.empty() || FindPlayer(m.players[0].id)) return;
      PlayerRecord p = m.players[0];
      // Keeps the order by id: with players 1 and 4 present, player 3 goes in before 4. A player
      // already listed was turned away above.
      auto at = std::lower_bound(_players.begin(), _players.end(), p.id, [](auto& a, int32_t id) { return a.id < id; });
      _players.insert(at, p);
      _listener.OnPlayerEntered(p);
      break;
    }
    case Kind::PlayerLeft: {
      auto it = std::find_if(_players.begin(), _players.end(), [&](auto& p) { return p.id == m.playerId; });
      if (it == _players.end()) return;
      // Copied because the listener is called after the entry is gone from the roster.
      PlayerRecord gone = *it;
      _players.erase(it);
      _listener.OnPlayerLeft(gone);
      break;
    }
    case Kind::PlayerReconnecting:
    case Kind::PlayerReturned: {
      auto it = std::find_if(_players.begin(), _players.end(), [&](auto& p) { return p.id == m.playerId; });
      bool away = m.kind == Kind::PlayerReconnecting;
      // Notices about this client itself, and repeats that change nothing, are not passed on.
      if (it == _players.end() || it->id == _localId || it->reconnecting == away) return;
      it->reconnecting = away;
      if (away)
        _listener.OnPlayerReconnecting(*it);
      else
        _listener.OnPlayerReturned(*it);
      break;
    }
    case Kind::MasterChanged:
      _masterId = m.playerId;
      _listener.OnMasterSwitched(m.playerId);
      break;
    case Kind::PlayerProperties: {
      auto it = std::find_if(_players.begin(), _players.end(), [&](auto& p) { return p.id == m.playerId; });
      if (it == _players.end()) return;
      // The flag marks a change of nickname, carried in `text`; otherwise the message holds
      // property changes.
      if (m.flag) {
        it->nickname = m.text;
      } else {
        ApplyChanges(it->properties, m.properties);
      }
      _listener.OnPlayerPropertiesChanged(*it, m.properties);
      break;
    }
    case Kind::RoomFlags:
      // Only the flags named in the mask are valid in `options`; the other keeps its value.
      if (m.playerId & kSetOpen) _roomOptions.isOpen = m.options.isOpen;
      if (m.playerId & kSetVisible) _roomOptions.isVisible = m.options.isVisible;
      _listener.OnRoomFlagsChanged();
      break;
    // For player 3, an id of 3 * kViewIdsPerPlayer + 7 raises the counter to at least 7, so the
    // next id given out ends in 8 or more. This comes before the arguments are checked, so even a
    // dropped message uses up its id.
    case Kind::Instantiate:
      // A client back in its seat after a restart goes on past the ids it used before.
      if (m.viewId / kViewIdsPerPlayer == _localId)
        _viewSeq = std::max(_viewSeq, m.viewId - _localId * kViewIdsPerPlayer);
      if (ValidateArgs(m)) _listener.OnInstantiate(m);
      break;
    case Kind::Destroy: _listener.OnDestroy(m.sender, m.viewId); break;
    case Kind::Rpc:
      if (ValidateArgs(m)) _listener.OnRpc(m);
      break;
    case Kind::State: _listener.OnState(m.sender, m.viewId, m.payload); break;
    case Kind::LoadScene:
      _currentScene = m.name;
      _listener.OnLoadScene(m.sender, m.name);
      break;
    case Kind::Voice: _listener.OnVoice(m.sender, m.payload); break;
    default: break;
  }
}

}  // namespace rooms

// ---------------------------------------------------------------- redirects

namespace rooms {

namespace {
// Gives the failure message that belongs to an operation, so that a hop failing on this side ends
// like a refusal by the server. Anything not named here counts as a random join.
Kind FailureOf(Kind operation) {
  return operation == Kind::CreateRoom ? Kind::CreateFailed
         : operation == Kind::JoinRoom ? Kind::JoinFailed
         : operation == Kind::Rejoin   ? Kind::RejoinFailed
                                       : Kind::RandomJoinFailed;
}
int16_t UnreachableCode(Kind operation) {
  return operation == Kind::CreateRoom                              ? kServerFull
         : operation == Kind::JoinRoom || operation == Kind::Rejoin ? kGameDoesNotExist
                                                                    : kNoRandomMatchFound;
}
// Seconds on a clock that does not jump when the system time is set; only differences between two
// readings mean anything.
double SteadyNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Follows a redirect only if it answers the operation now waiting and no other hop is under way.
// The first connection stays open, so the client has somewhere to return to if the room's node
// fails it.
void Client::StartHop(const Message& redirect) {
  const Kind operation = static_cast<Kind>(redirect.code);
  if (_state != ClientState::Joining || _hop || operation != _operation.kind) {
    Log(LogLevel::Warning, "ignored a redirect that answers no room operation under way");
    return;
  }
  // Handle puts the state back and tells the listener. The checks that use this all come before
  // `_hop` is created, so no half-made hop is left behind.
  auto fail = [&](const std::string& why) {
    Log(LogLevel::Error, fmt::format("{} not followed to another server: {}", KindName(operation), why));
    Message failure{.kind = FailureOf(operation), .code = UnreachableCode(operation), .text = why};
    Handle(failure);
  };
  // A join or a create by name goes to the room asked for, never to another.
  if (operation != Kind::JoinRandom && redirect.name != _operation.name) return fail("the redirect names another room");
  std::string host;
  uint16_t port = 0;
  if (!ParseHostPort(redirect.text, host, port)) return fail("the room's server address is not HOST:PORT");
  std::unique_ptr<ClientTransport> transport =
      _config.connectTo ? _config.connectTo(host, port)
                        : MakeRemoteTransport(host, port, _config.redirectTimeoutMs, _config.limits);
  if (!transport || !transport->Connect()) return fail("the room's server cannot be reached");
  _hop = std::make_unique<Hop>();
  _hop->operation = _operation;
  // A rejoin takes its own token there; the room's node checks it.
  if (operation != Kind::Rejoin) _hop->operation.payload = redirect.payload;
  // A rejoin shows the key its ticket was issued with; other operations show the present one,
  // which the redirect's payload is bound to.
  _hop->presentedKey = operation == Kind::Rejoin && _ticket ? _ticket->clientKey : _clientKey;
  if (operation == Kind::JoinRandom) _hop->operation.name = redirect.name;
  _hop->transport = std::move(transport);
  _hop->inbox.client = this;
  _hop->address = redirect.text;
  Log(LogLevel::Debug, fmt::format("{} continues on the server at {}", KindName(operation), redirect.text));
}

// Does the handshake with the room's node apart from the main queue: Hello once connected, the
// kept operation once welcomed, then the switch when the room answers. Each failure goes through
// EndHop.
void Client::ServiceHop() {
  _hop->transport->Poll(_hop->inbox);
  const Kind operation = _hop->operation.kind;
  Message m;
  while (_hop && !_hop->inbox.queue.empty()) {
    Inbound in = std::move(_hop->inbox.queue.front());
    _hop->inbox.queue.pop_front();
    if (in.type == Inbound::Connected) {
      _hop->transport->Send(Encode(Message{.kind = Kind::Hello,
                                           .code = static_cast<int16_t>(kProtocolVersion),
                                           .name = _config.appId,
                                           .text = _config.fixedRegion,
                                           .payload = _hop->presentedKey}),
                            Channel::Reliable);
      _hop->transport->Flush();
      continue;
    }
    if (in.type == Inbound::Disconnected) {
      Log(LogLevel::Error,
          fmt::format("{} not completed: the room's server {} ({})", KindName(operation),
                      _hop->welcomed ? "closed the connection" : "cannot be reached", CauseName(in.cause)));
      return EndHop(FailureOf(operation), UnreachableCode(operation), "The room's server cannot be reached");
    }
    if (auto decoded = Decode(in.bytes, _config.limits, m); !decoded) {
      Log(LogLevel::Error, fmt::format("dropped a message from the room's server: {}", decoded.Error()));
      continue;
    }
    switch (m.kind) {
      case Kind::Welcome:
        _hop->welcomed = true;
        // Kept in the hop until the room is entered, so a failed hop leaves the first node's key
        // in use.
        _hop->handedKey = m.payload;
        _region = m.text;
        _nodeName = m.name;
        _hop->transport->Send(Encode(_hop->operation), Channel::Reliable);
        _hop->transport->Flush();
        break;
      case Kind::Refused:
        Log(LogLevel::Error, fmt::format("the room's server refused the connection: {}", m.text));
        return EndHop(FailureOf(operation), UnreachableCode(operation), m.text);
      case Kind::RoomCreated:
      case Kind::RoomJoined: {
        // Arrived: this node is the client's server from now on.
        std::deque<Inbound> rest = std::move(_hop->inbox.queue);
        // The message goes back to the front, so that Handle enters the room from it just as if
        // the first server had sent it. Service drains the new queue in the same call.
        rest.push_front(std::move(in));
        // The first connection may already be lost, and then there is nothing to retire.
        if (_transport) Retire(std::move(_transport), true);
        _transport = std::move(_hop->transport);
        _clientKey = std::move(_hop->handedKey);
        _address = std::move(_hop->address);
        _hop.reset();
        ++_redirects;
        _inbox = std::move(rest);
        // On one node the lobby is left as the room is entered.
        if (_stateBeforeJoin == ClientState::InLobby) {
          _stateBeforeJoin = ClientState::ConnectedToMaster;
          _listener.OnLeftLobby();
        }
        return;
      }
      case Kind::JoinFailed:
      case Kind::RandomJoinFailed:
      case Kind::CreateFailed: return EndHop(m.kind, m.code, m.text);
      case Kind::Redirect:
        // A second redirect is not followed, so two nodes cannot send a client back and forth.
        Log(LogLevel::Error, fmt::format("{} not completed: the room's server sent it on again", KindName(operation)));
        return EndHop(FailureOf(operation), UnreachableCode(operation), "The room moved while it was joined");
      default: break;
    }
  }
}

// With the first node still connected, the client returns to the state before the join and the
// listener hears of the failure. With it gone, the listener hears OnDisconnected instead.
void Client::EndHop(Kind failure, int16_t code, const std::string& text) {
  Retire(std::move(_hop->transport), _hop->welcomed);
  bool originLost = _hop->originLost;
  DisconnectCause cause = _hop->originCause;
  // Destroyed before the event is queued: Service would otherwise take the event for a loss during
  // a hop and put it aside again.
  _hop.reset();
  if (originLost) {
    // Nothing is left to go back to.
    _inbox.push_front({Inbound::Disconnected, {}, cause});
    return;
  }
  Message m{.kind = failure, .code = code, .text = text};
  Handle(m);
}

// Keeps the transport alive for up to two seconds after the disconnect, as destroying it at once
// could lose the goodbye. A null transport is ignored.
void Client::Retire(std::unique_ptr<ClientTransport> transport, bool sayGoodbye) {
  if (!transport) return;
  if (sayGoodbye) transport->Send(Encode(Message{.kind = Kind::Bye}), Channel::Reliable);
  transport->Flush();
  transport->Disconnect();
  auto r = std::make_unique<Retired>();
  r->transport = std::move(transport);
  r->inbox.client = this;
  r->until = SteadyNow() + 2.0;
  _retired.push_back(std::move(r));
}

// Drops a connection once it reports its end or its time is up; whatever else arrives on it is
// thrown away. The times come from SteadyNow on both sides, not from the configured clock.
void Client::ServiceRetired() {
  double now = SteadyNow();
  std::erase_if(_retired, [&](std::unique_ptr<Retired>& r) {
    r->transport->Poll(r->inbox);
    for (const Inbound& in : r->inbox.queue)
      if (in.type == Inbound::Disconnected) return true;
    r->inbox.queue.clear();
    return now > r->until;
  });
}

}  // namespace rooms

// ---------------------------------------------------------------- rejoin after a drop

namespace rooms {

double Client::Now() const { return _config.clock ? _config.clock() : SteadyNow(); }

// Needs `_ticket` to be set. The room name, roster and ticket are kept, as Rejoined compares
// against them. A drop at second 100 with a grace of 30 gives a deadline of 130 and a first
// attempt at 100, which the next Service call makes.
void Client::StartReconnect(DisconnectCause cause) {
  Log(LogLevel::Warning, fmt::format("lost the connection in room {} ({}): trying to get back to player {}'s seat",
                                     EscapeForLog(_roomName), CauseName(cause), _localId));
  _state = ClientState::Reconnecting;
  _return = {};
  _return.cause = cause;
  double now = Now();
  _return.deadline = now + _ticket->graceSeconds;
  _return.nextAt = now;  // the first attempt at once: most drops are over by then or soon after
  _inbox.clear();
}

// One attempt runs at a time: `connecting` holds back the next until AttemptFailed clears it. With
// `rejoinAttempts` at 3, attempts 1 to 3 are made, and the client gives up when a fourth falls
// due.
void Client::ServiceReconnect() {
  if (_return.connecting || Now() < _return.nextAt) return;
  if (_return.attempt >= _config.rejoinAttempts)
    return GiveUpReconnect(fmt::format("{} attempts to get back failed", _return.attempt), _return.cause);
  ++_return.attempt;
  _return.welcomed = false;
  // A refusal from an earlier attempt must not be reported as the cause of this one's failure.
  _refusedCause = DisconnectCause::None;
  if (_config.reconnectTo) {
    auto fresh = _config.reconnectTo();
    // Without a fresh transport the old one is connected again.
    if (fresh) _transport = std::move(fresh);
  }
  _listener.OnReconnecting(_return.attempt);
  if (_state != ClientState::Reconnecting) return;  // the listener gave up itself
  if (!_transport || !_transport->Connect()) return AttemptFailed(DisconnectCause::ConnectFailed);
  _return.connecting = true;
}

void Client::AttemptFailed(DisconnectCause cause) {
  _return.connecting = false;
  // Trying again would not change the protocol, so this failure ends the attempts at once.
  if (cause == DisconnectCause::ProtocolMismatch)
    return GiveUpReconnect("the room's server speaks another protocol now", cause);
  // Doubling, with up to a quarter more at random so that a room's players do not all come back at once.
  double delay = std::min(_config.rejoinMaxDelaySeconds,
                          _config.rejoinFirstDelaySeconds * std::pow(2.0, std::max<int>(0, _return.attempt - 1)));
  // With a first delay of 1 s and a maximum of 10 s, the waits are 1, 2, 4, 8 and then 10 s. The
  // random part comes after the maximum, so a wait may exceed it by up to a quarter; a draw of 500
  // turns 4 s into 4.5 s, as does a failed draw.
  auto jitter = OsRandomBelow(1000);
  delay *= 1.0 + 0.25 * (jitter ? *jitter / 1000.0 : 0.5);
  _return.nextAt = Now() + delay;
  // The node is not expected to hold the seat past the deadline, so there is no point in waiting
  // for a later attempt. The cause reported is that of the original drop.
  if (_return.nextAt > _return.deadline)
    GiveUpReconnect(fmt::format("the seat is given up before the next attempt ({})", CauseName(cause)), _return.cause);
}

// The log line comes first because ClearRoom empties the room name. The listener is called last,
// with the client already Disconnected: first that the room is left, then that the connection is
// gone.
void Client::GiveUpReconnect(const std::string& why, DisconnectCause cause) {
  Log(LogLevel::Error, fmt::format("gave up getting back to room {}: {}", EscapeForLog(_roomName), why));
  if (_transport && _return.connecting) _transport->Disconnect();
  ClearRoom();
  _state = ClientState::Disconnected;
  _transport.reset();
  _inbox.clear();
  _listener.OnLeftRoom();
  _listener.OnDisconnected(cause);
}

// Puts the new state in place before the first listener call, so callbacks see the room as it is
// now. With players 1, 2, 3 before and 1, 3, 4 now, the listener hears that 2 left and 4 entered,
// and 3 is compared field by field. The view counter is kept, so ids go on where they stopped.
void Client::Rejoined(Message& m) {
  std::vector<PlayerRecord> before = std::move(_players);
  _players = std::move(m.players);
  std::sort(_players.begin(), _players.end(), [](auto& a, auto& b) { return a.id < b.id; });
  const int32_t oldMaster = _masterId;
  const RoomOptions oldOptions = _roomOptions;
  _state = ClientState::InRoom;
  _roomOptions = m.options;
  _roomProperties = std::move(m.roomProperties);
  _masterId = m.masterId;
  _return = {};
  Log(LogLevel::Info, fmt::format("back in room {} as player {}", EscapeForLog(_roomName), _localId));
  _listener.OnRejoined();
  // What changed in the roster while away, told as it would have been.
  for (const PlayerRecord& p : before)
    if (!FindPlayer(p.id)) _listener.OnPlayerLeft(p);
  for (const PlayerRecord& p : _players) {
    if (p.id == _localId) continue;
    auto was = std::find_if(before.begin(), before.end(), [&](auto& q) { return q.id == p.id; });
    if (was == before.end()) {
      _listener.OnPlayerEntered(p);
      continue;
    }
    // The whole table is passed, not just the keys that differ.
    if (was->nickname != p.nickname || was->properties != p.properties)
      _listener.OnPlayerPropertiesChanged(p, p.properties);
    if (was->reconnecting != p.reconnecting) {
      if (p.reconnecting)
        _listener.OnPlayerReconnecting(p);
      else
        _listener.OnPlayerReturned(p);
    }
  }
  if (_masterId != oldMaster) _listener.OnMasterSwitched(_masterId);
  if (oldOptions.isOpen != _roomOptions.isOpen || oldOptions.isVisible != _roomOptions.isVisible)
    _listener.OnRoomFlagsChanged();
  // The scene may have changed while the client was away. The load is then reported as coming from
  // the present master; an empty name is recorded without a call.
  if (m.text != _currentScene) {
    _currentScene = m.text;
    if (!m.text.empty()) _listener.OnLoadScene(_masterId, m.text);
  }
}

}  // namespace rooms
