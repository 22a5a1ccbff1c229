#include "rooms/ServerCore.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace rooms {

const char* CauseName(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::None: return "None";
    case DisconnectCause::ClientDisconnect: return "DisconnectByClientLogic";
    case DisconnectCause::ServerDisconnect: return "DisconnectByServerLogic";
    case DisconnectCause::Timeout: return "ClientTimeout";
    case DisconnectCause::ConnectFailed: return "ExceptionOnConnect";
    case DisconnectCause::ProtocolMismatch: return "InvalidProtocolVersion";
  }
  return "?";
}

ServerCore::ServerCore(ServerConfig config, ServerOutput& out) : _config(std::move(config)), _out(out) {
  if (_config.maxPlayersPerRoom == 0) _config.maxPlayersPerRoom = 6;
}

ServerCore::~ServerCore() = default;

double ServerCore::Now() const {
  if (_config.clock) return _config.clock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ServerCore::Log(LogLevel level, std::string_view text) const {
  if (_config.log) _config.log(level, text);
}

void ServerCore::Drop(const Conn& c, std::string_view what, std::string_view why) {
  Log(LogLevel::Warning, fmt::format("dropped {} from player {} (connection {}){}: {}", what, c.playerId, c.id,
                                     c.room ? fmt::format(" in room '{}'", c.room->name) : std::string(), why));
}

ServerCore::Conn* ServerCore::ConnOf(ConnId id) {
  auto it = _conns.find(id);
  return it == _conns.end() ? nullptr : &it->second;
}

ServerCore::Player* ServerCore::FindPlayer(Room& room, int32_t id) {
  for (Player& p : room.players)
    if (p.id == id) return &p;
  return nullptr;
}

void ServerCore::Send(ConnId conn, const SharedBytes& bytes, Channel channel) {
  ++_deliveries;
  _out.Send(conn, bytes, channel);
}

void ServerCore::Send(const Conn& c, const Message& m) { Send(c.id, std::make_shared<const Bytes>(Encode(m))); }

void ServerCore::ToRoom(Room& room, const SharedBytes& bytes, int32_t except, Channel channel) {
  for (const Player& p : room.players)
    if (p.id != except) Send(p.conn, bytes, channel);
}

SharedBytes ServerCore::Stamp(std::span<const uint8_t> raw, int32_t sender) const {
  // Every message a client speaks for itself has the sender field right after the kind byte.
  auto out = std::make_shared<Bytes>(raw.begin(), raw.end());
  std::memcpy(out->data() + 1, &sender, 4);
  return out;
}

bool ServerCore::TakeToken(Conn& c, Channel channel) {
  double now = Now();
  double dt = std::max(0.0, now - c.lastRefill);
  c.lastRefill = now;
  c.tokens = std::min(_config.messageBurst, c.tokens + dt * _config.messagesPerSecond);
  c.stateTokens = std::min(_config.stateBurst, c.stateTokens + dt * _config.statesPerSecond);
  double& bucket = channel == Channel::Unreliable ? c.stateTokens : c.tokens;
  if (bucket >= 1.0) {
    bucket -= 1.0;
    return true;
  }
  // A flood gets one line per second, not one per message.
  ++c.droppedSinceLog;
  if (now - c.lastDropLog >= 1.0) {
    Drop(c, fmt::format("{} message(s)", c.droppedSinceLog),
         fmt::format("over the bound of {} messages per second",
                     channel == Channel::Unreliable ? _config.statesPerSecond : _config.messagesPerSecond));
    c.lastDropLog = now;
    c.droppedSinceLog = 0;
  }
  return false;
}

void ServerCore::OnConnect(ConnId conn) {
  Conn c;
  c.id = conn;
  c.tokens = _config.messageBurst;
  c.stateTokens = _config.stateBurst;
  c.lastRefill = Now();
  _conns[conn] = c;
  Log(LogLevel::Debug, fmt::format("connection {} opened", conn));
}

void ServerCore::OnDisconnect(ConnId conn) {
  Conn* c = ConnOf(conn);
  if (!c) return;
  if (c->room) LeaveRoom(*c, false);
  Log(LogLevel::Debug, fmt::format("connection {} closed", conn));
  _conns.erase(conn);
}

void ServerCore::OnReceive(ConnId conn, std::span<const uint8_t> bytes, Channel channel) {
  Conn* cp = ConnOf(conn);
  if (!cp) return;
  Conn& c = *cp;
  if (bytes.size() > _config.limits.maxMessageBytes) {
    Drop(c, "a message",
         fmt::format("{} bytes over the bound of {} bytes per message", bytes.size(), _config.limits.maxMessageBytes));
    return;
  }
  if (!TakeToken(c, channel)) return;
  Message m;
  std::string error;
  if (!Decode(bytes, _config.limits, m, error)) {
    Drop(c, "a malformed message", error);
    return;
  }
  if (static_cast<uint8_t>(m.kind) >= static_cast<uint8_t>(Kind::Welcome)) {
    Drop(c, KindName(m.kind), "a notice is not an operation");
    return;
  }
  if (!c.welcomed && m.kind != Kind::Hello) {
    Drop(c, KindName(m.kind), "no handshake yet");
    return;
  }
  auto needRoom = [&]() {
    if (c.room) return true;
    Drop(c, KindName(m.kind), "not in a room");
    return false;
  };
  switch (m.kind) {
    case Kind::Hello: HandleHello(c, m); break;
    case Kind::JoinLobby:
      if (c.room) return Drop(c, "JoinLobby", "in a room");
      c.inLobby = true;
      Send(c, Message{.kind = Kind::LobbyEntered});
      {
        Message list{.kind = Kind::RoomList};
        for (auto& [name, room] : _rooms)
          if (room->listed) list.rooms.push_back(ListingOf(*room, false));
        Send(c, list);
      }
      break;
    case Kind::LeaveLobby:
      if (!c.inLobby) return;
      c.inLobby = false;
      Send(c, Message{.kind = Kind::LobbyLeft});
      break;
    case Kind::CreateRoom: HandleCreate(c, m); break;
    case Kind::JoinRoom: {
      if (c.room) {
        Send(c, Message{.kind = Kind::JoinFailed, .code = kInvalidOperation, .text = "Already in a room"});
        return;
      }
      auto it = _rooms.find(m.name);
      if (it == _rooms.end()) {
        Send(c, Message{.kind = Kind::JoinFailed, .code = kGameDoesNotExist, .text = "Game does not exist"});
        return;
      }
      HandleJoin(c, *it->second, m);
      break;
    }
    case Kind::JoinRandom: HandleJoinRandom(c, m); break;
    case Kind::LeaveRoom:
      if (needRoom()) LeaveRoom(c, true);
      break;
    case Kind::SetRoomFlags:
      if (needRoom()) HandleRoomFlags(c, m);
      break;
    case Kind::SetProperties:
    case Kind::SetNickname:
      if (needRoom()) HandleProperties(c, m);
      break;
    case Kind::Instantiate:
      if (needRoom()) HandleInstantiate(c, m);
      break;
    case Kind::Destroy:
      if (needRoom()) HandleDestroy(c, m);
      break;
    case Kind::Rpc:
      if (needRoom()) HandleRpc(c, m, bytes);
      break;
    case Kind::State:
      if (needRoom()) HandleState(c, m, bytes);
      break;
    case Kind::Voice:
      // Only on the unreliable channel: a late voice frame is worth nothing.
      if (channel != Channel::Unreliable) return Drop(c, "Voice", "voice goes on the unreliable channel");
      if (needRoom()) ToRoom(*c.room, Stamp(bytes, c.playerId), c.playerId, Channel::Unreliable);
      break;
    case Kind::LoadScene:
      if (needRoom()) HandleLoadScene(c, m, bytes);
      break;
    case Kind::Bye:
      if (c.room) LeaveRoom(c, false);
      _out.Close(conn);
      break;
    default: break;
  }
}

void ServerCore::HandleHello(Conn& c, const Message& m) {
  if (c.welcomed) return Drop(c, "Hello", "handshake already done");
  if (static_cast<uint16_t>(m.code) != kProtocolVersion) {
    Log(LogLevel::Warning, fmt::format("connection {} refused: protocol version {} (server speaks {})", c.id,
                                       static_cast<uint16_t>(m.code), kProtocolVersion));
    Send(c, Message{.kind = Kind::Refused,
                    .code = static_cast<int16_t>(kProtocolVersion),
                    .text = "Protocol version mismatch"});
    _out.Close(c.id);
    return;
  }
  c.welcomed = true;
  Log(LogLevel::Debug, fmt::format("connection {} welcomed (application '{}')", c.id, m.name));
  Send(c, Message{.kind = Kind::Welcome, .code = static_cast<int16_t>(kProtocolVersion), .text = _config.region});
}

void ServerCore::HandleCreate(Conn& c, Message& m) {
  auto fail = [&](int16_t code, std::string text) {
    Send(c, Message{.kind = Kind::CreateFailed, .code = code, .text = std::move(text)});
  };
  if (c.room) return fail(kInvalidOperation, "Already in a room");
  if (m.name.empty()) m.name = fmt::format("room-{}", ++_generatedNames);
  if (_rooms.count(m.name)) return fail(kGameIdAlreadyExists, "A game with the specified id already exist.");
  if (_rooms.size() >= _config.maxRooms) {
    Log(LogLevel::Warning, fmt::format("refused room '{}' of player connection {}: over the bound of {} rooms", m.name,
                                       c.id, _config.maxRooms));
    return fail(kServerFull, "Server full");
  }
  auto room = std::make_unique<Room>();
  room->name = m.name;
  room->options = m.options;
  // The server's capacity holds whatever the creator asked for.
  if (room->options.maxPlayers == 0 || room->options.maxPlayers > _config.maxPlayersPerRoom)
    room->options.maxPlayers = _config.maxPlayersPerRoom;
  room->order = ++_roomOrder;
  Room& r = *room;
  _rooms.emplace(r.name, std::move(room));
  Send(c, Message{.kind = Kind::RoomCreated, .name = r.name});
  EnterRoom(c, r, m);
}

void ServerCore::HandleJoin(Conn& c, Room& room, Message& m) {
  if (!room.options.isOpen) {
    Send(c, Message{.kind = Kind::JoinFailed, .code = kGameClosed, .text = "Game closed"});
    return;
  }
  if (room.players.size() >= room.options.maxPlayers) {
    Send(c, Message{.kind = Kind::JoinFailed, .code = kGameFull, .text = "Game full"});
    return;
  }
  EnterRoom(c, room, m);
}

void ServerCore::HandleJoinRandom(Conn& c, Message& m) {
  if (c.room) {
    Send(c, Message{.kind = Kind::RandomJoinFailed, .code = kInvalidOperation, .text = "Already in a room"});
    return;
  }
  Room* best = nullptr;
  for (auto& [name, room] : _rooms)
    if (room->options.isOpen && room->options.isVisible && room->players.size() < room->options.maxPlayers &&
        (!best || room->order < best->order))
      best = room.get();
  if (!best) {
    Send(c, Message{.kind = Kind::RandomJoinFailed, .code = kNoRandomMatchFound, .text = "No match found"});
    return;
  }
  EnterRoom(c, *best, m);
}

void ServerCore::EnterRoom(Conn& c, Room& room, Message& m) {
  if (room.nextPlayerId > kMaxPlayerId) {
    Send(c, Message{.kind = Kind::JoinFailed, .code = kGameClosed, .text = "Game closed"});
    return;
  }
  if (c.inLobby) {
    c.inLobby = false;
    Send(c, Message{.kind = Kind::LobbyLeft});
  }
  Player p{room.nextPlayerId++, c.id, m.text, {}};
  for (auto& [k, v] : m.properties)
    if (!v.IsNull()) p.properties[k] = v;
  bool first = room.players.empty();
  room.players.push_back(p);
  if (first) room.masterId = p.id;
  c.room = &room;
  c.playerId = p.id;

  Message joined{.kind = Kind::RoomJoined,
                 .playerId = p.id,
                 .masterId = room.masterId,
                 .name = room.name,
                 .text = room.scene,
                 .options = room.options};
  for (const Player& q : room.players) joined.players.push_back({q.id, q.nickname, q.properties});
  Send(c, joined);
  // Late joiners get creations and buffered calls in the order they were sent.
  for (const CachedEvent& e : room.cache) Send(c.id, e.bytes);
  if (!first) {
    Message entered{.kind = Kind::PlayerEntered};
    entered.players.push_back({p.id, p.nickname, p.properties});
    ToRoom(room, std::make_shared<const Bytes>(Encode(entered)), p.id);
  }
  NotifyLobby(room, false);
}

void ServerCore::LeaveRoom(Conn& c, bool notifyLeaver) {
  Room& room = *c.room;
  int32_t id = c.playerId;
  c.room = nullptr;
  c.playerId = -1;
  std::erase_if(room.players, [&](const Player& p) { return p.id == id; });
  if (notifyLeaver) Send(c, Message{.kind = Kind::RoomLeft});

  if (room.players.empty()) {
    NotifyLobby(room, true);
    _rooms.erase(room.name);  // `room` dies here
    return;
  }
  if (room.options.cleanupCacheOnLeave) {
    // The leaver's own objects go with it; room objects stay for whoever is master.
    std::vector<int32_t> gone;
    for (auto& [viewId, view] : room.views)
      if (view.owner == id) gone.push_back(viewId);
    std::sort(gone.begin(), gone.end());
    for (int32_t viewId : gone) {
      room.views.erase(viewId);
      ToRoom(room,
             std::make_shared<const Bytes>(Encode(Message{.kind = Kind::Destroy, .sender = id, .viewId = viewId})), 0);
    }
    // One pass over the cache for the gone views and the leaver's other events; the count is taken after.
    std::erase_if(room.cache, [&](const CachedEvent& e) {
      return std::binary_search(gone.begin(), gone.end(), e.viewId) ||
             (e.sender == id && !(e.isCreation && e.roomOwned));
    });
    room.bufferedCalls = 0;
    for (const CachedEvent& e : room.cache) room.bufferedCalls += !e.isCreation;
  } else {
    // Without clean-up the leaver's objects become the room's.
    for (auto& [viewId, view] : room.views)
      if (view.owner == id) view.owner = 0;
  }
  ToRoom(room, std::make_shared<const Bytes>(Encode(Message{.kind = Kind::PlayerLeft, .playerId = id})), 0);
  if (room.masterId == id) {
    room.masterId = room.players.front().id;  // ascending ids: the lowest remains
    ToRoom(room, std::make_shared<const Bytes>(Encode(Message{.kind = Kind::MasterChanged, .playerId = room.masterId})),
           0);
  }
  NotifyLobby(room, false);
}

void ServerCore::HandleRoomFlags(Conn& c, const Message& m) {
  Room& room = *c.room;
  if (c.playerId != room.masterId) return Drop(c, "SetRoomFlags", "only the master sets the room's flags");
  if (m.playerId & kSetOpen) room.options.isOpen = m.options.isOpen;
  if (m.playerId & kSetVisible) room.options.isVisible = m.options.isVisible;
  ToRoom(room,
         std::make_shared<const Bytes>(
             Encode(Message{.kind = Kind::RoomFlags, .playerId = m.playerId, .options = room.options})),
         0);
  NotifyLobby(room, false);
}

void ServerCore::HandleProperties(Conn& c, Message& m) {
  Room& room = *c.room;
  Player* p = FindPlayer(room, c.playerId);
  if (!p) return;
  // The message names no player: a client can only ever change its own entry.
  Message out{.kind = Kind::PlayerProperties, .playerId = p->id};
  if (m.kind == Kind::SetNickname) {
    p->nickname = m.text;
    out.flag = true;
    out.text = m.text;
  } else {
    for (auto& [k, v] : m.properties) {
      if (v.IsNull()) {
        p->properties.erase(k);
      } else {
        if (!p->properties.count(k) && p->properties.size() >= _config.limits.maxProperties)
          return Drop(c, "SetProperties", fmt::format("over the bound of {} properties", _config.limits.maxProperties));
        p->properties[k] = v;
      }
    }
    out.properties = std::move(m.properties);
  }
  ToRoom(room, std::make_shared<const Bytes>(Encode(out)), room.options.broadcastPropsChangeToAll ? 0 : p->id);
}

bool ServerCore::Controls(const Room& room, int32_t player, int32_t viewId) const {
  auto it = room.views.find(viewId);
  if (it == room.views.end()) return viewId > 0 && viewId < kViewIdsPerPlayer && player == room.masterId;
  return it->second.owner == player || (it->second.owner == 0 && player == room.masterId);
}

void ServerCore::HandleInstantiate(Conn& c, Message& m) {
  Room& room = *c.room;
  int64_t lo = static_cast<int64_t>(c.playerId) * kViewIdsPerPlayer;
  if (m.viewId < lo || m.viewId >= lo + kViewIdsPerPlayer)
    return Drop(c, "Instantiate", fmt::format("view id {} outside the sender's block", m.viewId));
  if (room.views.count(m.viewId)) return Drop(c, "Instantiate", fmt::format("view id {} already in use", m.viewId));
  if (m.flag && c.playerId != room.masterId) return Drop(c, "Instantiate", "only the master creates room objects");
  if (room.views.size() >= _config.maxObjectsPerRoom)
    return Drop(c, "Instantiate", fmt::format("over the bound of {} objects per room", _config.maxObjectsPerRoom));
  m.sender = c.playerId;
  m.playerId = m.flag ? 0 : c.playerId;
  room.views[m.viewId] = View{m.playerId};
  auto bytes = std::make_shared<const Bytes>(Encode(m));
  room.cache.push_back({c.playerId, m.viewId, true, m.flag, bytes});
  ToRoom(room, bytes, c.playerId);
}

void ServerCore::RemoveCachedView(Room& room, int32_t viewId) {
  std::erase_if(room.cache, [&](const CachedEvent& e) {
    if (e.viewId != viewId) return false;
    if (!e.isCreation) --room.bufferedCalls;
    return true;
  });
}

void ServerCore::HandleDestroy(Conn& c, const Message& m) {
  Room& room = *c.room;
  if (!Controls(room, c.playerId, m.viewId))
    return Drop(c, "Destroy", fmt::format("view {} is not the sender's to destroy", m.viewId));
  RemoveCachedView(room, m.viewId);
  room.views.erase(m.viewId);
  ToRoom(
      room,
      std::make_shared<const Bytes>(Encode(Message{.kind = Kind::Destroy, .sender = c.playerId, .viewId = m.viewId})),
      c.playerId);
}

void ServerCore::HandleRpc(Conn& c, const Message& m, std::span<const uint8_t> raw) {
  Room& room = *c.room;
  if (m.viewId <= 0) return Drop(c, "Rpc", fmt::format("bad view id {}", m.viewId));
  bool buffered = m.target == Target::AllBuffered || m.target == Target::OthersBuffered;
  if (buffered && room.bufferedCalls >= _config.maxBufferedCallsPerRoom)
    return Drop(c, fmt::format("buffered call \"{}\"", m.name),
                fmt::format("over the bound of {} buffered calls per room", _config.maxBufferedCallsPerRoom));
  SharedBytes bytes = Stamp(raw, c.playerId);
  switch (m.target) {
    case Target::All:
    case Target::Others:
    case Target::AllBuffered:
    case Target::OthersBuffered:
      // The sender ran an All call itself when it made it.
      ToRoom(room, bytes, c.playerId);
      break;
    case Target::AllViaServer: ToRoom(room, bytes, 0); break;
    case Target::Master:
      if (room.masterId != c.playerId)
        if (Player* p = FindPlayer(room, room.masterId)) Send(p->conn, bytes);
      break;
    case Target::Player:
      if (m.playerId != c.playerId) {
        if (Player* p = FindPlayer(room, m.playerId)) Send(p->conn, bytes);
      }
      break;
  }
  if (buffered) {
    room.cache.push_back({c.playerId, m.viewId, false, false, bytes});
    ++room.bufferedCalls;
  }
}

void ServerCore::HandleState(Conn& c, const Message& m, std::span<const uint8_t> raw) {
  Room& room = *c.room;
  if (!Controls(room, c.playerId, m.viewId)) return;  // a late stream after an ownership change: quietly stale
  ToRoom(room, Stamp(raw, c.playerId), c.playerId, Channel::Unreliable);
}

void ServerCore::HandleLoadScene(Conn& c, const Message& m, std::span<const uint8_t> raw) {
  Room& room = *c.room;
  if (c.playerId != room.masterId) return Drop(c, "LoadScene", "only the master loads scenes for the room");
  room.scene = m.name;
  ToRoom(room, Stamp(raw, c.playerId), c.playerId);
}

RoomListing ServerCore::ListingOf(const Room& room, bool removed) const {
  return RoomListing{room.name,
                     static_cast<int32_t>(room.players.size()),
                     room.options.maxPlayers,
                     room.options.isOpen,
                     room.options.isVisible,
                     removed};
}

void ServerCore::NotifyLobby(Room& room, bool gone) {
  bool shouldList = !gone && room.options.isVisible;
  // A hidden room's name is its key: it never reaches the lobby.
  if (!shouldList && !room.listed) return;
  room.listed = shouldList;
  Message delta{.kind = Kind::RoomList};
  delta.rooms.push_back(ListingOf(room, !shouldList));
  SharedBytes bytes;
  for (auto& [id, c] : _conns)
    if (c.inLobby) {
      if (!bytes) bytes = std::make_shared<const Bytes>(Encode(delta));
      Send(id, bytes);
    }
}

std::vector<RoomListing> ServerCore::Rooms() const {
  std::vector<RoomListing> out;
  for (auto& [n, r] : _rooms) out.push_back(ListingOf(*r, false));
  return out;
}

int32_t ServerCore::MasterOf(const std::string& room) const {
  auto it = _rooms.find(room);
  return it == _rooms.end() ? -1 : it->second->masterId;
}

size_t ServerCore::BufferedCallsOf(const std::string& room) const {
  auto it = _rooms.find(room);
  return it == _rooms.end() ? 0 : it->second->bufferedCalls;
}

}  // namespace rooms
