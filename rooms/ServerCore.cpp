#include "rooms/ServerCore.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>

#include "rooms/Batch.h"
#include "rooms/LogText.h"
#include "rooms/OsRandom.h"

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

const char* DropCauseName(DropCause cause) {
  switch (cause) {
    case DropCause::Rate: return "rate";
    case DropCause::Malformed: return "malformed";
    case DropCause::Oversize: return "oversize";
    case DropCause::Refused: return "refused";
    case DropCause::Count: break;
  }
  return "?";
}

namespace {

constexpr size_t kDropRate = static_cast<size_t>(DropCause::Rate);

// The log allowance of one connection or address: `lines` written in the
// current window, `held` counted past the allowance and told at its end.
struct LogGate {
  double windowStart = -1e300;
  size_t lines = 0;
  uint64_t held = 0;
};

// 80 bits in lower-case base32: a name nobody guesses.
constexpr char kNameAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";

}  // namespace

struct ServerCore::Impl {
  struct Room;
  struct Outgoing {
    SharedBytes bytes;
    Channel channel;
  };
  struct Conn {
    ConnId id = 0;
    std::string address;
    bool welcomed = false;
    bool inLobby = false;
    bool closing = false;
    bool inReplayList = false;
    Room* room = nullptr;
    int32_t playerId = -1;
    double tokens = 0, stateTokens = 0, lastRefill = 0, lastDropLog = -1e300;
    double lastRateTold = -1e300, lastBusyTold = -1e300;
    uint64_t droppedSinceLog = 0;
    LogGate gate;
    // A joiner's replay, then whatever reached it while the replay went out:
    // one queue keeps the order the room saw.
    std::deque<Outgoing> replay;
    size_t replayBytes = 0;
  };
  struct AddressUse {
    size_t connections = 0;
    size_t rooms = 0;
    LogGate gate;
  };
  struct Player {
    int32_t id;
    Conn* conn;  // connections live in a node map: the pointer stays valid while the player is in the room
    std::string nickname;
    PropertyTable properties;
    size_t bytes = 0;  // the encoded record, counted against the room's bound
  };
  struct View {
    int32_t owner;  // 0: the room
  };
  struct CachedEvent {
    int32_t sender;
    int32_t viewId;
    bool isCreation;
    bool roomOwned;
    SharedBytes bytes;
  };
  struct Room {
    std::string name;
    std::string creatorAddress;
    RoomOptions options;
    uint64_t order = 0;
    std::vector<Player> players;  // ascending ids
    int32_t masterId = 0;
    int32_t nextPlayerId = 1;
    std::unordered_map<int32_t, View> views;
    std::vector<CachedEvent> cache;
    size_t bufferedCalls = 0;
    size_t cacheBytes = 0;
    size_t playerBytes = 0;
    std::string scene;
    bool listed = false;  // the lobby currently shows it
  };

  Impl(ServerConfig c, ServerOutput& o) : config(std::move(c)), out(o) {
    if (config.maxPlayersPerRoom == 0) config.maxPlayersPerRoom = 6;
    // A client decodes at most this many players in a RoomJoined.
    config.maxPlayersPerRoom = static_cast<uint8_t>(
        std::min<size_t>(config.maxPlayersPerRoom, std::min<size_t>(config.limits.maxPlayersListed, 255)));
    config.maxRoomNameBytes = std::min(config.maxRoomNameBytes, config.limits.maxStringBytes);
    // The rest of a RoomJoined: kind, name, options, ids, the scene, the count.
    size_t overhead = 64 + config.maxRoomNameBytes + config.limits.maxStringBytes;
    size_t room = config.limits.maxMessageBytes > overhead ? config.limits.maxMessageBytes - overhead : 0;
    config.maxRoomPlayerBytes = std::min(config.maxRoomPlayerBytes, room);
    config.maxPlayerBytes = std::min(config.maxPlayerBytes, config.maxRoomPlayerBytes);
  }

  ServerConfig config;
  ServerOutput& out;
  std::unordered_map<ConnId, Conn> conns;
  std::map<std::string, std::unique_ptr<Room>> rooms;
  std::unordered_map<std::string, AddressUse> addresses;
  std::vector<ConnId> replaying;           // connections with a replay under way
  std::vector<ConnId> heldConns;           // connections with log lines held back
  std::vector<std::string> heldAddresses;  // the same for addresses
  uint64_t roomOrder = 0;
  uint64_t deliveries = 0;
  uint64_t bytesOut = 0;
  uint64_t messagesIn = 0;
  uint64_t bytesIn = 0;
  uint64_t busyNotices = 0;
  uint64_t dropped[static_cast<size_t>(DropCause::Count)] = {};
  // Set by a delivery to a backed-up receiver; the handler of the message tells its sender.
  bool congested = false;
  Bytes scratch;

  // ---------------------------------------------------------------- log

  double Now() const {
    if (config.clock) return config.clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
  void Log(LogLevel level, std::string_view text) const {
    if (config.log) config.log(level, text);
  }
  std::string Who(const Conn& c) const {
    return fmt::format("player {} (connection {}){}", c.playerId, c.id,
                       c.room ? fmt::format(" in room '{}'", EscapeForLog(c.room->name)) : std::string());
  }
  void Summary(LogGate& g, const std::string& who) {
    if (g.held == 0) return;
    Log(LogLevel::Warning,
        fmt::format("{}: {} more log line(s) held back in the last {} s", who, g.held, config.logWindowSeconds));
    g.held = 0;
  }
  // True when the line may be written; rolls the window (telling what it held) first.
  template <class Describe>
  bool Admit(LogGate& g, Describe who, bool& newlyHeld) {
    double now = Now();
    newlyHeld = false;
    if (now - g.windowStart >= config.logWindowSeconds) {
      Summary(g, who());
      g.windowStart = now;
      g.lines = 0;
    }
    if (g.lines < config.logLinesPerWindow) {
      ++g.lines;
      return true;
    }
    newlyHeld = g.held++ == 0;
    return false;
  }
  // A line caused by a connection, within its allowance. `text` is only made when written.
  template <class Text>
  void ConnLog(Conn& c, LogLevel level, Text text) {
    bool newlyHeld = false;
    if (Admit(
            c.gate, [&] { return fmt::format("connection {}", c.id); }, newlyHeld))
      Log(level, text());
    else if (newlyHeld)
      heldConns.push_back(c.id);
  }
  template <class Text>
  void AddressLog(const std::string& address, LogLevel level, Text text) {
    AddressUse& a = addresses[address];
    bool newlyHeld = false;
    if (Admit(
            a.gate, [&] { return fmt::format("address {}", EscapeForLog(address)); }, newlyHeld))
      Log(level, text());
    else if (newlyHeld)
      heldAddresses.push_back(address);
  }
  void Drop(Conn& c, std::string_view what, std::string_view why, DropCause cause = DropCause::Refused) {
    ++dropped[static_cast<size_t>(cause)];
    ConnLog(c, LogLevel::Warning, [&] { return fmt::format("dropped {} from {}: {}", what, Who(c), why); });
  }
  void FlushHeld() {
    double now = Now();
    std::erase_if(heldConns, [&](ConnId id) {
      auto it = conns.find(id);
      if (it == conns.end()) return true;
      LogGate& g = it->second.gate;
      if (now - g.windowStart < config.logWindowSeconds) return false;
      Summary(g, fmt::format("connection {}", id));
      return true;
    });
    std::erase_if(heldAddresses, [&](const std::string& address) {
      auto it = addresses.find(address);
      if (it == addresses.end()) return true;
      LogGate& g = it->second.gate;
      if (now - g.windowStart < config.logWindowSeconds) return false;
      Summary(g, fmt::format("address {}", EscapeForLog(address)));
      ForgetAddressIfIdle(address);
      return true;
    });
  }
  void ForgetAddressIfIdle(const std::string& address) {
    auto it = addresses.find(address);
    if (it != addresses.end() && it->second.connections == 0 && it->second.rooms == 0 && it->second.gate.held == 0)
      addresses.erase(it);
  }

  // ---------------------------------------------------------------- sending

  Conn* ConnOf(ConnId id) {
    auto it = conns.find(id);
    return it == conns.end() ? nullptr : &it->second;
  }

  void Deliver(Conn& c, const SharedBytes& bytes, Channel channel = Channel::Reliable) {
    if (c.closing) return;
    if (!c.replay.empty()) {
      // A stale state is no loss: the joiner gets fresh ones once caught up.
      if (channel == Channel::Unreliable) return;
      c.replay.push_back({bytes, channel});
      c.replayBytes += bytes->size();
      // A joiner that never takes its replay would hold the room's traffic here for ever.
      if (c.replayBytes > 2 * config.maxBufferedBytesPerRoom + config.limits.maxMessageBytes) {
        ConnLog(c, LogLevel::Warning, [&] {
          return fmt::format("closing {}: its replay did not drain ({} bytes waiting)", Who(c), c.replayBytes);
        });
        c.replay.clear();
        c.replayBytes = 0;
        c.closing = true;
        out.Close(c.id);
      }
      return;
    }
    ++deliveries;
    bytesOut += bytes->size();
    out.Send(c.id, bytes, channel);
    if (channel == Channel::Reliable && out.Backlog(c.id) > config.busyBacklogBytes) congested = true;
  }
  void Send(Conn& c, const Message& m) { Deliver(c, std::make_shared<const Bytes>(Encode(m))); }
  void ToRoom(Room& room, const SharedBytes& bytes, int32_t except, Channel channel = Channel::Reliable) {
    for (Player& p : room.players)
      if (p.id != except) Deliver(*p.conn, bytes, channel);
  }
  void ToRoom(Room& room, const Message& m, int32_t except) {
    ToRoom(room, std::make_shared<const Bytes>(Encode(m)), except);
  }
  // Past capacity calls reach their receivers late rather than never; the sender hears it once per window.
  void TellBusy(Conn& c) {
    congested = false;
    double now = Now();
    if (now - c.lastBusyTold < config.logWindowSeconds) return;
    c.lastBusyTold = now;
    ++busyNotices;
    Tell(c, "Server busy: your calls reach the room late");
  }
  // The cause of a refusal that has no failure notice of its own.
  void Tell(Conn& c, std::string text) { Send(c, Message{.kind = Kind::ErrorInfo, .text = std::move(text)}); }

  void PumpReplay(Conn& c) {
    size_t budget = config.replayBytesPerPass;
    size_t backlog = out.Backlog(c.id);
    while (!c.replay.empty() && budget > 0 && backlog < config.replayBacklogBytes) {
      Outgoing o = std::move(c.replay.front());
      c.replay.pop_front();
      size_t n = o.bytes->size();
      c.replayBytes -= n;
      budget -= std::min(budget, n);
      backlog += n;
      ++deliveries;
      out.Send(c.id, o.bytes, o.channel);
    }
  }

  SharedBytes Stamp(std::span<const uint8_t> raw, int32_t sender) const {
    // Every message a client speaks for itself has the sender field right after the kind byte.
    auto copy = std::make_shared<Bytes>(raw.begin(), raw.end());
    std::memcpy(copy->data() + 1, &sender, 4);
    return copy;
  }

  bool TakeToken(Conn& c, Channel channel) {
    double now = Now();
    double dt = std::max(0.0, now - c.lastRefill);
    c.lastRefill = now;
    c.tokens = std::min(config.messageBurst, c.tokens + dt * config.messagesPerSecond);
    c.stateTokens = std::min(config.stateBurst, c.stateTokens + dt * config.statesPerSecond);
    double& bucket = channel == Channel::Unreliable ? c.stateTokens : c.tokens;
    if (bucket >= 1.0) {
      bucket -= 1.0;
      return true;
    }
    // A flood gets one line per second and one notice per log window, not one per message.
    ++c.droppedSinceLog;
    ++dropped[kDropRate];
    double bound = channel == Channel::Unreliable ? config.statesPerSecond : config.messagesPerSecond;
    if (now - c.lastDropLog >= 1.0) {
      ConnLog(c, LogLevel::Warning, [&] {
        return fmt::format("dropped {} message(s) from {}: over the bound of {} messages per second", c.droppedSinceLog,
                           Who(c), bound);
      });
      c.lastDropLog = now;
      c.droppedSinceLog = 0;
    }
    if (now - c.lastRateTold >= config.logWindowSeconds) {
      c.lastRateTold = now;
      Tell(c, fmt::format("Too many messages: over {} per second, the rest are dropped", bound));
    }
    return false;
  }

  // ---------------------------------------------------------------- byte budgets

  // One player's record as a RoomJoined carries it.
  size_t RecordBytes(int32_t id, const std::string& nickname, const PropertyTable& properties) {
    Message m{.kind = Kind::PlayerEntered};
    m.players.push_back({id, nickname, properties});
    scratch.clear();
    Encode(m, scratch);
    return scratch.size() - 1;
  }
  static PropertyTable JoinerProperties(const Message& m) {
    PropertyTable props;
    for (auto& [k, v] : m.properties)
      if (!v.IsNull()) props[k] = v;
    return props;
  }
  // Why the joiner's record cannot enter `room` (or any room, when null); empty when it fits.
  std::string JoinerProblem(size_t bytes, const Room* room) const {
    if (bytes > config.maxPlayerBytes)
      return fmt::format("Player properties of {} bytes over the bound of {} bytes", bytes, config.maxPlayerBytes);
    if (room && room->playerBytes + bytes > config.maxRoomPlayerBytes)
      return fmt::format("Game full: its players' properties would pass {} bytes", config.maxRoomPlayerBytes);
    return {};
  }
  bool CacheHas(const Room& room, size_t bytes) const {
    return room.cacheBytes + bytes <= config.maxBufferedBytesPerRoom;
  }
  std::string CacheFull(const Room& room, std::string_view what) const {
    return fmt::format("{} refused: room '{}' keeps {} bytes for late joiners, the bound is {} bytes", what, room.name,
                       room.cacheBytes, config.maxBufferedBytesPerRoom);
  }

  // ---------------------------------------------------------------- connections

  void OnConnect(ConnId id, std::string_view addressView) {
    std::string address(addressView);
    if (!address.empty()) {
      AddressUse& a = addresses[address];
      if (a.connections >= config.maxConnectionsPerAddress) {
        AddressLog(address, LogLevel::Warning, [&] {
          return fmt::format("connection {} from {} refused: over the bound of {} connections per address", id,
                             EscapeForLog(address), config.maxConnectionsPerAddress);
        });
        ++deliveries;
        out.Send(id,
                 std::make_shared<const Bytes>(Encode(Message{
                     .kind = Kind::Refused, .code = kServerFull, .text = "Too many connections from your address"})),
                 Channel::Reliable);
        out.Close(id);
        return;
      }
      ++a.connections;
    }
    Conn c;
    c.id = id;
    c.address = std::move(address);
    c.tokens = config.messageBurst;
    c.stateTokens = config.stateBurst;
    c.lastRefill = Now();
    conns[id] = std::move(c);
    Log(LogLevel::Debug, fmt::format("connection {} opened", id));
  }

  void OnDisconnect(ConnId id) {
    Conn* c = ConnOf(id);
    if (!c) return;
    if (c->room) LeaveRoom(*c, false);
    Summary(c->gate, fmt::format("connection {}", id));
    if (!c->address.empty()) {
      auto it = addresses.find(c->address);
      if (it != addresses.end() && it->second.connections > 0) --it->second.connections;
      ForgetAddressIfIdle(c->address);
    }
    Log(LogLevel::Debug, fmt::format("connection {} closed", id));
    conns.erase(id);
  }

  void OnReceive(ConnId id, std::span<const uint8_t> bytes, Channel channel) {
    Conn* cp = ConnOf(id);
    if (!cp || cp->closing) return;
    Conn& c = *cp;
    if (!IsBatch(bytes)) {
      OnMessage(c, bytes, channel);
      return;
    }
    auto left = ForEachInBatch(bytes, config.limits.maxMessageBytes, [&](std::span<const uint8_t> part) {
      return !c.closing && OnMessage(c, part, channel);
    });
    if (!left) return Drop(c, "a malformed batch", left.Error(), DropCause::Malformed);
    // The rest of a refused frame is counted, not read: a flooder's surplus costs next to nothing.
    c.droppedSinceLog += *left;
    dropped[kDropRate] += *left;
  }

  // False when the connection is over its message rate (the rest of its frame goes unread).
  bool OnMessage(Conn& c, std::span<const uint8_t> bytes, Channel channel) {
    ConnId id = c.id;
    congested = false;
    ++messagesIn;
    bytesIn += bytes.size();
    // The rate comes first: a flood of oversized or malformed messages costs one token each.
    if (!TakeToken(c, channel)) return false;
    if (bytes.size() > config.limits.maxMessageBytes) {
      Drop(c, "a message",
           fmt::format("{} bytes over the bound of {} bytes per message", bytes.size(), config.limits.maxMessageBytes),
           DropCause::Oversize);
      return true;
    }
    Message m;
    if (auto decoded = Decode(bytes, config.limits, m); !decoded) {
      Drop(c, "a malformed message", decoded.Error(), DropCause::Malformed);
      return true;
    }
    if (static_cast<uint8_t>(m.kind) >= static_cast<uint8_t>(Kind::Welcome)) {
      Drop(c, KindName(m.kind), "a notice is not an operation");
      return true;
    }
    if (!c.welcomed && m.kind != Kind::Hello) {
      Drop(c, KindName(m.kind), "no handshake yet");
      return true;
    }
    auto needRoom = [&]() {
      if (c.room) return true;
      Drop(c, KindName(m.kind), "not in a room");
      return false;
    };
    switch (m.kind) {
      case Kind::Hello: HandleHello(c, m); break;
      case Kind::JoinLobby:
        if (c.room) return Drop(c, "JoinLobby", "in a room"), true;
        c.inLobby = true;
        Send(c, Message{.kind = Kind::LobbyEntered});
        {
          Message list{.kind = Kind::RoomList};
          for (auto& [name, room] : rooms)
            if (room->listed) list.rooms.push_back(ListingOf(*room, false));
          Send(c, list);
        }
        break;
      case Kind::LeaveLobby:
        if (!c.inLobby) return true;
        c.inLobby = false;
        Send(c, Message{.kind = Kind::LobbyLeft});
        break;
      case Kind::CreateRoom: HandleCreate(c, m); break;
      case Kind::JoinRoom: {
        if (c.room) {
          Send(c, Message{.kind = Kind::JoinFailed, .code = kInvalidOperation, .text = "Already in a room"});
          return true;
        }
        auto it = rooms.find(m.name);
        if (it == rooms.end()) {
          Send(c, Message{.kind = Kind::JoinFailed, .code = kGameDoesNotExist, .text = "Game does not exist"});
          return true;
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
        if (congested) TellBusy(c);
        break;
      case Kind::State:
        if (needRoom()) HandleState(c, m, bytes);
        break;
      case Kind::Voice:
        // Only on the unreliable channel: a late voice frame is worth nothing.
        if (channel != Channel::Unreliable) return Drop(c, "Voice", "voice goes on the unreliable channel"), true;
        if (needRoom()) ToRoom(*c.room, Stamp(bytes, c.playerId), c.playerId, Channel::Unreliable);
        break;
      case Kind::LoadScene:
        if (needRoom()) HandleLoadScene(c, m, bytes);
        break;
      case Kind::Bye:
        if (c.room) LeaveRoom(c, false);
        c.closing = true;
        out.Close(id);
        break;
      default: break;
    }
    return true;
  }

  void Tick() {
    std::erase_if(replaying, [&](ConnId id) {
      Conn* c = ConnOf(id);
      if (!c) return true;
      PumpReplay(*c);
      if (!c->replay.empty()) return false;
      c->inReplayList = false;
      return true;
    });
    if (!heldConns.empty() || !heldAddresses.empty()) FlushHeld();
  }

  // ---------------------------------------------------------------- handlers

  void HandleHello(Conn& c, const Message& m) {
    if (c.welcomed) return Drop(c, "Hello", "handshake already done");
    if (static_cast<uint16_t>(m.code) != kProtocolVersion) {
      ConnLog(c, LogLevel::Warning, [&] {
        return fmt::format("connection {} refused: protocol version {} (server speaks {})", c.id,
                           static_cast<uint16_t>(m.code), kProtocolVersion);
      });
      Send(c, Message{.kind = Kind::Refused,
                      .code = static_cast<int16_t>(kProtocolVersion),
                      .text = "Protocol version mismatch"});
      c.closing = true;
      out.Close(c.id);
      return;
    }
    c.welcomed = true;
    Log(LogLevel::Debug, fmt::format("connection {} welcomed (application '{}')", c.id, EscapeForLog(m.name)));
    Send(c, Message{.kind = Kind::Welcome, .code = static_cast<int16_t>(kProtocolVersion), .text = config.region});
  }

  doz::Result<std::string> GenerateName() {
    std::string name = "room-";
    for (int i = 0; i < 16; ++i) {
      auto r = OsRandomBelow(32);
      if (!r) return doz::Failure(r.Error());
      name.push_back(kNameAlphabet[*r]);
    }
    return name;
  }

  void HandleCreate(Conn& c, Message& m) {
    auto fail = [&](int16_t code, std::string text) {
      Send(c, Message{.kind = Kind::CreateFailed, .code = code, .text = std::move(text)});
    };
    if (c.room) return fail(kInvalidOperation, "Already in a room");
    if (m.name.empty()) {
      // An unnamed room may be hidden: its name must not be guessable.
      do {
        auto name = GenerateName();
        if (!name) {
          Log(LogLevel::Error, fmt::format("cannot name a room: {}", name.Error()));
          return fail(kInvalidOperation, "The server cannot name a room now");
        }
        m.name = std::move(*name);
      } while (rooms.count(m.name));
    }
    if (m.name.size() > config.maxRoomNameBytes) {
      Drop(c, "CreateRoom",
           fmt::format("room name of {} bytes over the bound of {} bytes", m.name.size(), config.maxRoomNameBytes));
      return fail(kInvalidOperation, fmt::format("Room name over {} bytes", config.maxRoomNameBytes));
    }
    if (size_t at = FindControlCharacter(m.name); at != std::string::npos) {
      Drop(c, fmt::format("CreateRoom '{}'", EscapeForLog(m.name)),
           fmt::format("room name holds a control character at byte {}", at));
      return fail(kInvalidOperation, "Room name holds a control character");
    }
    if (rooms.count(m.name)) return fail(kGameIdAlreadyExists, "A game with the specified id already exist.");
    if (rooms.size() >= config.maxRooms) {
      ConnLog(c, LogLevel::Warning, [&] {
        return fmt::format("refused room '{}' of player connection {}: over the bound of {} rooms",
                           EscapeForLog(m.name), c.id, config.maxRooms);
      });
      return fail(kServerFull, "Server full");
    }
    if (!c.address.empty() && addresses[c.address].rooms >= config.maxRoomsPerAddress) {
      AddressLog(c.address, LogLevel::Warning, [&] {
        return fmt::format("refused room '{}' of connection {} from {}: over the bound of {} rooms per address",
                           EscapeForLog(m.name), c.id, EscapeForLog(c.address), config.maxRoomsPerAddress);
      });
      return fail(kServerFull, "Too many rooms from your address");
    }
    PropertyTable props = JoinerProperties(m);
    size_t bytes = RecordBytes(1, m.text, props);
    if (std::string why = JoinerProblem(bytes, nullptr); !why.empty()) {
      Drop(c, "CreateRoom", why);
      return fail(kInvalidOperation, why);
    }
    auto room = std::make_unique<Room>();
    room->name = m.name;
    room->creatorAddress = c.address;
    room->options = m.options;
    // The server's capacity holds whatever the creator asked for.
    if (room->options.maxPlayers == 0 || room->options.maxPlayers > config.maxPlayersPerRoom)
      room->options.maxPlayers = config.maxPlayersPerRoom;
    room->order = ++roomOrder;
    Room& r = *room;
    rooms.emplace(r.name, std::move(room));
    if (!c.address.empty()) ++addresses[c.address].rooms;
    Send(c, Message{.kind = Kind::RoomCreated, .name = r.name});
    EnterRoom(c, r, m.text, std::move(props), bytes);
  }

  void HandleJoin(Conn& c, Room& room, Message& m) {
    auto fail = [&](int16_t code, std::string text) {
      Send(c, Message{.kind = Kind::JoinFailed, .code = code, .text = std::move(text)});
    };
    if (!room.options.isOpen) return fail(kGameClosed, "Game closed");
    if (room.players.size() >= room.options.maxPlayers) return fail(kGameFull, "Game full");
    PropertyTable props = JoinerProperties(m);
    size_t bytes = RecordBytes(room.nextPlayerId, m.text, props);
    if (std::string why = JoinerProblem(bytes, &room); !why.empty())
      return fail(bytes > config.maxPlayerBytes ? kInvalidOperation : kGameFull, why);
    EnterRoom(c, room, m.text, std::move(props), bytes);
  }

  void HandleJoinRandom(Conn& c, Message& m) {
    auto fail = [&](int16_t code, std::string text) {
      Send(c, Message{.kind = Kind::RandomJoinFailed, .code = code, .text = std::move(text)});
    };
    if (c.room) return fail(kInvalidOperation, "Already in a room");
    PropertyTable props = JoinerProperties(m);
    size_t bytes = RecordBytes(1, m.text, props);
    if (std::string why = JoinerProblem(bytes, nullptr); !why.empty()) return fail(kInvalidOperation, why);
    Room* best = nullptr;
    for (auto& [name, room] : rooms)
      if (room->options.isOpen && room->options.isVisible && room->players.size() < room->options.maxPlayers &&
          JoinerProblem(bytes, room.get()).empty() && (!best || room->order < best->order))
        best = room.get();
    if (!best) return fail(kNoRandomMatchFound, "No match found");
    EnterRoom(c, *best, m.text, std::move(props), bytes);
  }

  void EnterRoom(Conn& c, Room& room, const std::string& nickname, PropertyTable props, size_t bytes) {
    if (room.nextPlayerId > kMaxPlayerId) {
      Send(c, Message{.kind = Kind::JoinFailed, .code = kGameClosed, .text = "Game closed"});
      return;
    }
    if (c.inLobby) {
      c.inLobby = false;
      Send(c, Message{.kind = Kind::LobbyLeft});
    }
    Player p{room.nextPlayerId++, &c, nickname, std::move(props), bytes};
    bool first = room.players.empty();
    room.players.push_back(p);
    room.playerBytes += bytes;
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
    // Late joiners get creations and buffered calls in the order they were
    // sent, in pieces, so that a large replay neither stalls the server nor
    // floods the joiner's link; what reaches the room meanwhile waits behind it.
    if (!room.cache.empty()) {
      for (const CachedEvent& e : room.cache) {
        c.replay.push_back({e.bytes, Channel::Reliable});
        c.replayBytes += e.bytes->size();
      }
      if (!c.inReplayList) replaying.push_back(c.id);
      c.inReplayList = true;
      PumpReplay(c);
    }
    if (!first) {
      Message entered{.kind = Kind::PlayerEntered};
      entered.players.push_back({p.id, p.nickname, p.properties});
      ToRoom(room, entered, p.id);
    }
    NotifyLobby(room, false);
  }

  void EraseRoom(Room& room) {
    NotifyLobby(room, true);
    if (!room.creatorAddress.empty()) {
      std::string address = room.creatorAddress;
      auto it = addresses.find(address);
      if (it != addresses.end() && it->second.rooms > 0) --it->second.rooms;
      ForgetAddressIfIdle(address);
    }
    rooms.erase(room.name);  // `room` dies here
  }

  void LeaveRoom(Conn& c, bool notifyLeaver) {
    Room& room = *c.room;
    int32_t id = c.playerId;
    c.room = nullptr;
    c.playerId = -1;
    // What was still on its way from this room is moot now.
    c.replay.clear();
    c.replayBytes = 0;
    for (auto it = room.players.begin(); it != room.players.end(); ++it)
      if (it->id == id) {
        room.playerBytes -= it->bytes;
        room.players.erase(it);
        break;
      }
    if (notifyLeaver) Send(c, Message{.kind = Kind::RoomLeft});

    if (room.players.empty()) return EraseRoom(room);
    if (room.options.cleanupCacheOnLeave) {
      // The leaver's own objects go with it; room objects stay for whoever is master.
      std::vector<int32_t> gone;
      for (auto& [viewId, view] : room.views)
        if (view.owner == id) gone.push_back(viewId);
      std::sort(gone.begin(), gone.end());
      for (int32_t viewId : gone) {
        room.views.erase(viewId);
        ToRoom(room, Message{.kind = Kind::Destroy, .sender = id, .viewId = viewId}, 0);
      }
      // One pass over the cache for the gone views and the leaver's other events; the counts are taken after.
      std::erase_if(room.cache, [&](const CachedEvent& e) {
        return std::binary_search(gone.begin(), gone.end(), e.viewId) ||
               (e.sender == id && !(e.isCreation && e.roomOwned));
      });
      room.bufferedCalls = 0;
      room.cacheBytes = 0;
      for (const CachedEvent& e : room.cache) {
        room.bufferedCalls += !e.isCreation;
        room.cacheBytes += e.bytes->size();
      }
    } else {
      // Without clean-up the leaver's objects become the room's.
      for (auto& [viewId, view] : room.views)
        if (view.owner == id) view.owner = 0;
    }
    ToRoom(room, Message{.kind = Kind::PlayerLeft, .playerId = id}, 0);
    if (room.masterId == id) {
      room.masterId = room.players.front().id;  // ascending ids: the lowest remains
      ToRoom(room, Message{.kind = Kind::MasterChanged, .playerId = room.masterId}, 0);
    }
    NotifyLobby(room, false);
  }

  void HandleRoomFlags(Conn& c, const Message& m) {
    Room& room = *c.room;
    if (c.playerId != room.masterId) return Drop(c, "SetRoomFlags", "only the master sets the room's flags");
    if (m.playerId & kSetOpen) room.options.isOpen = m.options.isOpen;
    if (m.playerId & kSetVisible) room.options.isVisible = m.options.isVisible;
    ToRoom(room, Message{.kind = Kind::RoomFlags, .playerId = m.playerId, .options = room.options}, 0);
    NotifyLobby(room, false);
  }

  Player* FindPlayer(Room& room, int32_t id) {
    for (Player& p : room.players)
      if (p.id == id) return &p;
    return nullptr;
  }

  void HandleProperties(Conn& c, Message& m) {
    Room& room = *c.room;
    Player* p = FindPlayer(room, c.playerId);
    if (!p) return;
    // The message names no player: a client can only ever change its own entry.
    Message out{.kind = Kind::PlayerProperties, .playerId = p->id};
    std::string nickname = p->nickname;
    PropertyTable props = p->properties;
    if (m.kind == Kind::SetNickname) {
      nickname = m.text;
      out.flag = true;
      out.text = m.text;
    } else {
      for (auto& [k, v] : m.properties) {
        if (v.IsNull()) {
          props.erase(k);
        } else {
          if (!props.count(k) && props.size() >= config.limits.maxProperties)
            return Drop(c, "SetProperties",
                        fmt::format("over the bound of {} properties", config.limits.maxProperties));
          props[k] = v;
        }
      }
    }
    size_t bytes = RecordBytes(p->id, nickname, props);
    std::string why;
    if (bytes > config.maxPlayerBytes)
      why = fmt::format("the player's properties would take {} bytes, the bound is {} bytes", bytes,
                        config.maxPlayerBytes);
    else if (room.playerBytes - p->bytes + bytes > config.maxRoomPlayerBytes)
      why = fmt::format("the room's player properties would take {} bytes, the bound is {} bytes",
                        room.playerBytes - p->bytes + bytes, config.maxRoomPlayerBytes);
    if (!why.empty()) {
      Drop(c, KindName(m.kind), why);
      return Tell(c, fmt::format("{} refused: {}", KindName(m.kind), why));
    }
    room.playerBytes = room.playerBytes - p->bytes + bytes;
    p->bytes = bytes;
    p->nickname = std::move(nickname);
    p->properties = std::move(props);
    if (m.kind == Kind::SetProperties) out.properties = std::move(m.properties);
    ToRoom(room, out, room.options.broadcastPropsChangeToAll ? 0 : p->id);
  }

  bool Controls(const Room& room, int32_t player, int32_t viewId) const {
    auto it = room.views.find(viewId);
    if (it == room.views.end()) return viewId > 0 && viewId < kViewIdsPerPlayer && player == room.masterId;
    return it->second.owner == player || (it->second.owner == 0 && player == room.masterId);
  }

  void HandleInstantiate(Conn& c, Message& m) {
    Room& room = *c.room;
    int64_t lo = static_cast<int64_t>(c.playerId) * kViewIdsPerPlayer;
    if (m.viewId < lo || m.viewId >= lo + kViewIdsPerPlayer)
      return Drop(c, "Instantiate", fmt::format("view id {} outside the sender's block", m.viewId));
    if (room.views.count(m.viewId)) return Drop(c, "Instantiate", fmt::format("view id {} already in use", m.viewId));
    if (m.flag && c.playerId != room.masterId) return Drop(c, "Instantiate", "only the master creates room objects");
    if (room.views.size() >= config.maxObjectsPerRoom)
      return Drop(c, "Instantiate", fmt::format("over the bound of {} objects per room", config.maxObjectsPerRoom));
    m.sender = c.playerId;
    m.playerId = m.flag ? 0 : c.playerId;
    auto bytes = std::make_shared<const Bytes>(Encode(m));
    if (!CacheHas(room, bytes->size())) {
      std::string what = fmt::format("Instantiate of \"{}\"", m.name);
      Drop(c, fmt::format("Instantiate of \"{}\"", EscapeForLog(m.name)),
           fmt::format("over the bound of {} buffered bytes per room", config.maxBufferedBytesPerRoom));
      return Tell(c, CacheFull(room, what));
    }
    room.views[m.viewId] = View{m.playerId};
    room.cache.push_back({c.playerId, m.viewId, true, m.flag, bytes});
    room.cacheBytes += bytes->size();
    ToRoom(room, bytes, c.playerId);
  }

  void RemoveCachedView(Room& room, int32_t viewId) {
    std::erase_if(room.cache, [&](const CachedEvent& e) {
      if (e.viewId != viewId) return false;
      if (!e.isCreation) --room.bufferedCalls;
      room.cacheBytes -= e.bytes->size();
      return true;
    });
  }

  void HandleDestroy(Conn& c, const Message& m) {
    Room& room = *c.room;
    if (!Controls(room, c.playerId, m.viewId))
      return Drop(c, "Destroy", fmt::format("view {} is not the sender's to destroy", m.viewId));
    RemoveCachedView(room, m.viewId);
    room.views.erase(m.viewId);
    ToRoom(room, Message{.kind = Kind::Destroy, .sender = c.playerId, .viewId = m.viewId}, c.playerId);
  }

  void HandleRpc(Conn& c, const Message& m, std::span<const uint8_t> raw) {
    Room& room = *c.room;
    if (m.viewId <= 0) return Drop(c, "Rpc", fmt::format("bad view id {}", m.viewId));
    bool buffered = m.target == Target::AllBuffered || m.target == Target::OthersBuffered;
    if (buffered && room.bufferedCalls >= config.maxBufferedCallsPerRoom)
      return Drop(c, fmt::format("buffered call \"{}\"", EscapeForLog(m.name)),
                  fmt::format("over the bound of {} buffered calls per room", config.maxBufferedCallsPerRoom));
    if (buffered && !CacheHas(room, raw.size())) {
      Drop(c, fmt::format("buffered call \"{}\"", EscapeForLog(m.name)),
           fmt::format("over the bound of {} buffered bytes per room", config.maxBufferedBytesPerRoom));
      return Tell(c, CacheFull(room, fmt::format("buffered call \"{}\"", m.name)));
    }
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
          if (Player* p = FindPlayer(room, room.masterId)) Deliver(*p->conn, bytes);
        break;
      case Target::Player:
        if (m.playerId != c.playerId) {
          if (Player* p = FindPlayer(room, m.playerId)) Deliver(*p->conn, bytes);
        }
        break;
    }
    if (buffered) {
      room.cache.push_back({c.playerId, m.viewId, false, false, bytes});
      ++room.bufferedCalls;
      room.cacheBytes += bytes->size();
    }
  }

  void HandleState(Conn& c, const Message& m, std::span<const uint8_t> raw) {
    Room& room = *c.room;
    if (!Controls(room, c.playerId, m.viewId)) return;  // a late stream after an ownership change: quietly stale
    ToRoom(room, Stamp(raw, c.playerId), c.playerId, Channel::Unreliable);
  }

  void HandleLoadScene(Conn& c, const Message& m, std::span<const uint8_t> raw) {
    Room& room = *c.room;
    if (c.playerId != room.masterId) return Drop(c, "LoadScene", "only the master loads scenes for the room");
    room.scene = m.name;
    ToRoom(room, Stamp(raw, c.playerId), c.playerId);
  }

  RoomListing ListingOf(const Room& room, bool removed) const {
    return RoomListing{room.name,
                       static_cast<int32_t>(room.players.size()),
                       room.options.maxPlayers,
                       room.options.isOpen,
                       room.options.isVisible,
                       removed};
  }

  // Room-list delta for the lobby: added/changed while visible, removed when it stops being listed.
  void NotifyLobby(Room& room, bool gone) {
    bool shouldList = !gone && room.options.isVisible;
    // A hidden room's name is its key: it never reaches the lobby.
    if (!shouldList && !room.listed) return;
    room.listed = shouldList;
    Message delta{.kind = Kind::RoomList};
    delta.rooms.push_back(ListingOf(room, !shouldList));
    SharedBytes bytes;
    for (auto& [id, c] : conns)
      if (c.inLobby) {
        if (!bytes) bytes = std::make_shared<const Bytes>(Encode(delta));
        Deliver(c, bytes);
      }
  }

  const Room* FindRoom(const std::string& name) const {
    auto it = rooms.find(name);
    return it == rooms.end() ? nullptr : it->second.get();
  }
};

ServerCore::ServerCore(ServerConfig config, ServerOutput& out)
    : _impl(std::make_unique<Impl>(std::move(config), out)) {}
ServerCore::~ServerCore() = default;

void ServerCore::OnConnect(ConnId conn, std::string_view address) { _impl->OnConnect(conn, address); }
void ServerCore::OnReceive(ConnId conn, std::span<const uint8_t> bytes, Channel channel) {
  _impl->OnReceive(conn, bytes, channel);
}
void ServerCore::OnDisconnect(ConnId conn) { _impl->OnDisconnect(conn); }
void ServerCore::Tick() { _impl->Tick(); }

const ServerConfig& ServerCore::config() const { return _impl->config; }
size_t ServerCore::RoomCount() const { return _impl->rooms.size(); }
size_t ServerCore::ConnectionCount() const { return _impl->conns.size(); }
uint64_t ServerCore::Deliveries() const { return _impl->deliveries; }

ServerStats ServerCore::Stats() const {
  ServerStats s;
  s.messagesIn = _impl->messagesIn;
  s.bytesIn = _impl->bytesIn;
  s.deliveries = _impl->deliveries;
  s.bytesOut = _impl->bytesOut;
  for (size_t i = 0; i < static_cast<size_t>(DropCause::Count); ++i) s.dropped[i] = _impl->dropped[i];
  s.busyNotices = _impl->busyNotices;
  for (auto& [name, room] : _impl->rooms) s.players += room->players.size();
  return s;
}

std::vector<RoomListing> ServerCore::Rooms() const {
  std::vector<RoomListing> out;
  for (auto& [n, r] : _impl->rooms) out.push_back(_impl->ListingOf(*r, false));
  return out;
}

int32_t ServerCore::MasterOf(const std::string& room) const {
  const Impl::Room* r = _impl->FindRoom(room);
  return r ? r->masterId : -1;
}

size_t ServerCore::BufferedCallsOf(const std::string& room) const {
  const Impl::Room* r = _impl->FindRoom(room);
  return r ? r->bufferedCalls : 0;
}

size_t ServerCore::BufferedBytesOf(const std::string& room) const {
  const Impl::Room* r = _impl->FindRoom(room);
  return r ? r->cacheBytes : 0;
}

size_t ServerCore::PendingReplayBytes() const {
  size_t n = 0;
  for (auto& [id, c] : _impl->conns) n += c.replayBytes;
  return n;
}

}  // namespace rooms
