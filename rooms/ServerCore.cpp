#include "rooms/ServerCore.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>

#include "rooms/Admission.h"
#include "rooms/Batch.h"
#include "rooms/ClusterLink.h"
#include "rooms/Lobby.h"
#include "rooms/LogText.h"
#include "rooms/OsRandom.h"
#include "rooms/Room.h"
#include "rooms/Ticket.h"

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
    case DropCause::Busy: return "busy";
    case DropCause::Count: break;
  }
  return "?";
}

namespace {

constexpr size_t kDropRate = static_cast<size_t>(DropCause::Rate);
constexpr size_t kDropBusy = static_cast<size_t>(DropCause::Busy);

// The log allowance of one connection or address: `lines` written in the
// current window, `held` counted past the allowance and told at its end.
struct LogGate {
  double windowStart = -1e300;
  size_t lines = 0;
  uint64_t held = 0;
};

// A client key longer than any client makes.
constexpr size_t kMaxClientKeyBytes = 64;
constexpr size_t kHandedKeyBytes = 16;

// 80 bits in lower-case base32: a name nobody guesses.
constexpr char kNameAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";

}  // namespace

struct ServerCore::Impl {
  struct Outgoing {
    SharedBytes bytes;
    Channel channel;
  };
  struct Conn {
    ConnId id = 0;
    std::string address;
    bool welcomed = false;
    bool closing = false;
    bool inReplayList = false;
    // A room operation waits for the directory; `opSeq` tells its answer from a stale one.
    bool pending = false;
    uint64_t opSeq = 0;
    // Redirect tickets bind to a key the issuing node hands out in its Welcome
    // (`handedKey`, random, never the client's choice); the client shows it in
    // its Hello to the room's node (`presentedKey`), where the ticket is taken.
    Bytes handedKey, presentedKey;
    Room* room = nullptr;
    int32_t playerId = -1;
    RateBuckets rate;
    double lastDropLog = -1e300;
    double lastRateTold = -1e300, lastBusyTold = -1e300, lastShedTold = -1e300;
    uint64_t droppedSinceLog = 0;
    LogGate gate;
    // A joiner's replay, then whatever reached it while the replay went out:
    // one queue keeps the order the room saw.
    std::deque<Outgoing> replay;
    size_t replayBytes = 0;
    // The room's event count when this connection was last heard from (what a drop may have cost it).
    uint64_t heardSeq = 0;
  };
  struct AddressUse {
    size_t connections = 0;
    size_t rooms = 0;
    LogGate gate;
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
    bounds = RoomBounds{config.maxBufferedBytesPerRoom, config.maxBufferedCallsPerRoom, config.maxObjectsPerRoom};
  }

  ServerConfig config;
  RoomBounds bounds;
  rooms::Lobby lobby{config.limits};
  ServerOutput& out;
  // Rooms with a seat held for a player away.
  std::set<std::string> holdingRooms;
  uint64_t rejoins = 0, rejoinsRefused = 0, seatsGivenUp = 0;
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
  uint64_t refusedFull = 0, refusedFullUntold = 0;
  double lastFullLog = -1e300;
  // Each client's rate, and the share of calls and states the node takes in.
  rooms::Admission admission{
      AdmissionRates{config.messagesPerSecond, config.messageBurst, config.statesPerSecond, config.stateBurst}};
  uint64_t dropped[static_cast<size_t>(DropCause::Count)] = {};
  // The cluster's part: the directory and the redirect tickets.
  ClusterLink link{config.directory, config.clusterSecret, config.ticketSeconds, config.region};
  size_t pendingLookups = 0;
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
    for (const RoomPlayer& p : room.Players())
      if (p.id != except)
        if (Conn* c = ConnOf(p.conn)) Deliver(*c, bytes, channel);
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

  // Calls and states fan out to the room: while the node takes in less than
  // all of them, the rest is refused before it costs any decoding or fan-out.
  bool Admit(Conn& c, uint8_t kind) {
    if (kind != static_cast<uint8_t>(Kind::Rpc) && kind != static_cast<uint8_t>(Kind::State) &&
        kind != static_cast<uint8_t>(Kind::Voice))
      return true;
    if (admission.TakeShare()) return true;
    RefuseBusy(c);
    return false;
  }
  // One call not relayed (to some or all of its receivers) because the node or a receiver is backed up.
  void RefuseBusy(Conn& c) {
    ++dropped[kDropBusy];
    double now = Now();
    if (now - c.lastShedTold < config.logWindowSeconds) return;
    c.lastShedTold = now;
    ++busyNotices;
    Tell(c, "Server busy: some of your calls were not relayed");
  }

  bool TakeToken(Conn& c, Channel channel) {
    double now = Now();
    if (admission.Take(c.rate, channel, now)) return true;
    // A flood gets one line per second and one notice per log window, not one per message.
    ++c.droppedSinceLog;
    ++dropped[kDropRate];
    double bound = admission.RateOf(channel);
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
    if (room && room->PlayerBytes() + bytes > config.maxRoomPlayerBytes)
      return fmt::format("Game full: its players' properties would pass {} bytes", config.maxRoomPlayerBytes);
    return {};
  }
  std::string CacheFull(const Room& room, std::string_view what) const {
    return fmt::format("{} refused: room '{}' keeps {} bytes for late joiners, the bound is {} bytes", what, room.name,
                       room.CacheBytes(), config.maxBufferedBytesPerRoom);
  }

  // Room names and nicknames follow one rule: at most `maxRoomNameBytes`, no
  // control character (every client shows them, and the log writes them).
  // The refusal the client hears when `text` breaks it ("Nickname holds a
  // control character"), after the connection's log line; empty when it fits.
  std::string NameProblem(Conn& c, Kind operation, std::string_view what, const std::string& text) {
    std::string why;
    if (text.size() > config.maxRoomNameBytes)
      why = fmt::format("{} over {} bytes", what, config.maxRoomNameBytes);
    else if (FindControlCharacter(text) != std::string::npos)
      why = fmt::format("{} holds a control character", what);
    else
      return why;
    Drop(c, fmt::format("{} '{}'", KindName(operation), EscapeForLog(text.substr(0, config.maxRoomNameBytes))), why);
    return why;
  }

  // ---------------------------------------------------------------- connections

  // A connection past what the node holds is told so; one line per log window counts them.
  void RefuseFull(ConnId id) {
    ++refusedFull;
    ++refusedFullUntold;
    LogFull();
    ++deliveries;
    out.Send(
        id,
        std::make_shared<const Bytes>(Encode(Message{
            .kind = Kind::Refused,
            .code = kServerFull,
            .text = fmt::format("Server full: this node holds its bound of {} connections", config.maxConnections)})),
        Channel::Reliable);
    out.Close(id);
  }
  void LogFull() {
    double now = Now();
    if (refusedFullUntold == 0 || now - lastFullLog < config.logWindowSeconds) return;
    lastFullLog = now;
    Log(LogLevel::Warning, fmt::format("refused {} connection(s): the node holds its bound of {} connections",
                                       refusedFullUntold, config.maxConnections));
    refusedFullUntold = 0;
  }

  void OnConnect(ConnId id, std::string_view addressView) {
    if (config.maxConnections > 0 && conns.size() >= config.maxConnections) return RefuseFull(id);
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
    c.rate = admission.Full(Now());
    conns[id] = std::move(c);
    Log(LogLevel::Debug, fmt::format("connection {} opened", id));
  }

  void OnDisconnect(ConnId id) {
    Conn* c = ConnOf(id);
    if (!c) return;
    lobby.Leave(id);
    if (c->room) {
      // A drop without a leave keeps the seat for the player's return; a
      // connection the node ended itself goes as a leaver.
      if (config.rejoinSeconds > 0 && !c->closing)
        HoldSeat(*c);
      else
        LeaveRoom(*c, false);
    }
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
    // It was received all the same: what came in is what was relayed plus what was dropped.
    c.droppedSinceLog += *left;
    dropped[kDropRate] += *left;
    messagesIn += *left;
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
    if (admission.Share() < 1 && c.room && !bytes.empty() && !Admit(c, bytes[0])) return true;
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
    if (c.room) c.heardSeq = c.room->Seq();
    auto needRoom = [&]() {
      if (c.room) return true;
      Drop(c, KindName(m.kind), "not in a room");
      return false;
    };
    switch (m.kind) {
      case Kind::Hello: HandleHello(c, m); break;
      case Kind::JoinLobby:
        if (c.room) return Drop(c, "JoinLobby", "in a room"), true;
        lobby.Enter(c.id);
        Send(c, Message{.kind = Kind::LobbyEntered});
        SendRoomList(&c, lobby.Snapshot(rooms));
        break;
      case Kind::LeaveLobby:
        if (!lobby.Leave(c.id)) return true;
        Send(c, Message{.kind = Kind::LobbyLeft});
        break;
      case Kind::CreateRoom: HandleCreate(c, m); break;
      case Kind::JoinRoom: HandleJoinByName(c, m); break;
      case Kind::JoinRandom: HandleJoinRandom(c, m); break;
      case Kind::Rejoin: HandleRejoin(c, m); break;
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
        out.Goodbye(id);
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
    if (!holdingRooms.empty()) GiveUpSeats();
    if (refusedFullUntold) LogFull();
    if (config.directory) {
      if (config.directory->Poll()) SyncRemoteListings();
      for (const DirectoryConflict& conflict : config.directory->TakeConflicts()) EndDuplicate(conflict);
      size_t players = 0;
      for (auto& [name, room] : rooms) players += room->PlayerCount();
      link.PutNode(rooms.size(), config.maxRooms, players, conns.size(), Now());
    }
  }

  // A room whose name the directory holds for another node (both were made
  // while this node could not reach it): the holder keeps the name, this
  // room ends, and its players are told why before they are back in the lobby.
  void EndDuplicate(const DirectoryConflict& conflict) {
    auto it = rooms.find(conflict.name);
    if (it == rooms.end()) return;
    Room& room = *it->second;
    // A hidden room's name is its key: it is never logged.
    std::string which = room.options.isVisible ? fmt::format("room '{}'", EscapeForLog(room.name)) : "a hidden room";
    Log(LogLevel::Warning,
        fmt::format("{}: node '{}' holds its name in the lobby directory (both were made while this node could not "
                    "reach it); ending it here with {} player(s)",
                    which, EscapeForLog(conflict.holder), room.PlayerCount()));
    std::vector<ConnId> players;
    for (const RoomPlayer& p : room.Players()) players.push_back(p.conn);
    for (ConnId id : players) {
      Conn* c = ConnOf(id);
      if (!c) continue;
      Tell(*c,
           "Your room was ended: a room of the same name was made on another server while this one could not "
           "reach the lobby directory, and that one keeps the name");
      LeaveRoom(*c, true);  // the last one out erases the room
    }
    // Seats held for players away go with it.
    if (auto left = rooms.find(conflict.name); left != rooms.end() && left->second.get() == &room) {
      std::vector<int32_t> held;
      for (const RoomPlayer& p : room.Players()) held.push_back(p.id);
      for (int32_t id : held)
        if (!Depart(room, id)) break;
    }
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
    // A key no node hands out (too short or long, all zero) is not kept: a ticket is then refused to this client.
    if (m.payload.size() >= TicketBook::kMinClientKeyBytes && m.payload.size() <= kMaxClientKeyBytes &&
        std::any_of(m.payload.begin(), m.payload.end(), [](uint8_t b) { return b != 0; }))
      c.presentedKey = m.payload;
    if (link.Active() || config.rejoinSeconds > 0) {
      c.handedKey.resize(kHandedKeyBytes);
      if (auto filled = FillOsRandom(c.handedKey); !filled) {
        Log(LogLevel::Error, fmt::format("no redirect key for connection {}: {}", c.id, filled.Error()));
        c.handedKey.clear();
      }
    }
    Log(LogLevel::Debug, fmt::format("connection {} welcomed (application '{}')", c.id, EscapeForLog(m.name)));
    Send(c, Message{.kind = Kind::Welcome,
                    .code = static_cast<int16_t>(kProtocolVersion),
                    .name = config.directory ? config.directory->NodeName() : std::string(),
                    .text = config.region,
                    .payload = c.handedKey});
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

  // ---------------------------------------------------------------- room operations

  static Kind FailureOf(Kind operation) {
    return operation == Kind::CreateRoom ? Kind::CreateFailed
           : operation == Kind::JoinRoom ? Kind::JoinFailed
                                         : Kind::RandomJoinFailed;
  }
  void Fail(Conn& c, Kind operation, int16_t code, std::string text) {
    Send(c, Message{.kind = FailureOf(operation), .code = code, .text = std::move(text)});
  }
  // False (and the operation refused) when another operation of the client still waits for the directory.
  bool Idle(Conn& c, Kind operation) {
    if (!c.pending) return true;
    Fail(c, operation, kInvalidOperation, "Another room operation is under way");
    return false;
  }

  // The operation waits for the directory; the answer is for (id, seq).
  bool BeginLookup(Conn& c, Kind operation) {
    if (pendingLookups >= config.maxPendingLookups) {
      ConnLog(c, LogLevel::Warning, [&] {
        return fmt::format("refused {} of connection {}: {} room operations wait for the directory",
                           KindName(operation), c.id, pendingLookups);
      });
      Fail(c, operation, kServerFull, "Server busy");
      return false;
    }
    c.pending = true;
    ++c.opSeq;
    ++pendingLookups;
    return true;
  }
  // The connection the answer is for, or null when it is gone or has moved on.
  Conn* EndLookup(ConnId id, uint64_t seq) {
    --pendingLookups;
    Conn* c = ConnOf(id);
    if (!c || c->opSeq != seq || !c->pending) return nullptr;
    c->pending = false;
    if (c->closing) return nullptr;
    return c;
  }

  static double WallNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
  }

  // A ticket that came with an operation: taken, or the operation is refused with a line saying why.
  bool TakeTicket(Conn& c, Kind operation, const std::string& room, const Bytes& ticket) {
    auto taken = link.Take(ticket, operation, room, c.presentedKey, WallNow());
    if (taken) return true;
    const std::string why = taken.Error();
    ++dropped[static_cast<size_t>(DropCause::Refused)];
    // The room is not named: a hidden room's name is its key.
    ConnLog(c, LogLevel::Warning, [&] {
      return fmt::format("refused the redirect ticket of connection {} for {}: {}", c.id, KindName(operation), why);
    });
    Fail(c, operation, kInvalidOperation, "Redirect ticket refused: " + why);
    return false;
  }

  // Sends the client to `node` with a ticket for the operation there.
  void RedirectTo(Conn& c, Kind operation, const std::string& node, const std::string& address,
                  const std::string& room) {
    auto ticket = link.Issue(operation, node, room, c.handedKey, WallNow());
    if (!ticket) {
      ConnLog(c, LogLevel::Warning,
              [&] { return fmt::format("cannot send connection {} to node '{}': {}", c.id, node, ticket.Error()); });
      return Fail(c, operation, operation == Kind::JoinRoom ? kGameDoesNotExist : kNoRandomMatchFound,
                  "The room is on another server, and this client cannot follow there");
    }
    Log(LogLevel::Debug,
        fmt::format("connection {}: {} goes to node '{}' at {}", c.id, KindName(operation), node, address));
    Send(c, Message{.kind = Kind::Redirect,
                    .code = static_cast<int16_t>(operation),
                    .name = room,
                    .text = address,
                    .payload = std::move(*ticket)});
  }

  // A name is unique across the service only through the directory: while
  // it cannot be reached, no name is given out (an unnamed room needs none).
  static constexpr const char* kNoDirectoryForCreate =
      "The lobby directory cannot be reached: a named room cannot be made now (an unnamed one can)";
  static constexpr const char* kNoDirectoryForJoin =
      "The lobby directory cannot be reached: only this server's own rooms can be joined by name now";
  void RefuseWithoutDirectory(Conn& c, Kind operation) {
    ConnLog(c, LogLevel::Warning, [&] {
      return fmt::format("refused {} of connection {}: the lobby directory cannot be reached", KindName(operation),
                         c.id);
    });
    if (operation == Kind::CreateRoom)
      Fail(c, operation, kInvalidOperation, kNoDirectoryForCreate);
    else
      Fail(c, operation, kGameDoesNotExist, kNoDirectoryForJoin);
  }

  void HandleCreate(Conn& c, Message& m) {
    if (c.room) return Fail(c, Kind::CreateRoom, kInvalidOperation, "Already in a room");
    if (!Idle(c, Kind::CreateRoom)) return;
    bool redirected = !m.payload.empty();
    if (redirected && !TakeTicket(c, Kind::CreateRoom, m.name, m.payload)) return;
    const bool named = !m.name.empty();
    if (named && config.directory && !config.directory->Reachable()) return RefuseWithoutDirectory(c, Kind::CreateRoom);
    if (m.name.empty()) {
      // An unnamed room may be hidden: its name must not be guessable.
      do {
        auto name = GenerateName();
        if (!name) {
          Log(LogLevel::Error, fmt::format("cannot name a room: {}", name.Error()));
          return Fail(c, Kind::CreateRoom, kInvalidOperation, "The server cannot name a room now");
        }
        m.name = std::move(*name);
      } while (rooms.count(m.name) || link.Claiming(m.name));
    }
    if (!CheckCreate(c, m, !redirected)) return;
    if (!config.directory || (!named && !config.directory->Reachable())) return CreateNow(c, m);
    // The name must be free on every node: the directory claims it first.
    if (!BeginLookup(c, Kind::CreateRoom)) return;
    link.BeginClaim(m.name);
    auto op = std::make_shared<Message>(std::move(m));
    DirectoryRoom record{op->name,
                         config.directory->NodeName(),
                         {},
                         0,
                         op->options.maxPlayers,
                         op->options.isOpen,
                         op->options.isVisible,
                         op->roomProperties,
                         static_cast<uint64_t>(WallNow() * 1000)};
    config.directory->Claim(record, [this, id = c.id, seq = c.opSeq, op, named](ClaimResult result) {
      link.EndClaim(op->name);
      Conn* c = EndLookup(id, seq);
      bool created = false;
      if (c && result == ClaimResult::Taken) {
        ++link.Counts().namesTaken;
        Fail(*c, Kind::CreateRoom, kGameIdAlreadyExists, "A game with the specified id already exist.");
      } else if (c && result == ClaimResult::Unavailable && named) {
        RefuseWithoutDirectory(*c, Kind::CreateRoom);
      } else if (c && !c->room && CheckCreate(*c, *op, false)) {
        CreateNow(*c, *op);
        created = true;
      }
      if (!created && result == ClaimResult::Granted) config.directory->DropRoom(op->name);
    });
  }

  // What one node checks of a creation; false when refused (and the client told).
  bool CheckCreate(Conn& c, Message& m, bool mayBalance) {
    auto fail = [&](int16_t code, std::string text) {
      Fail(c, Kind::CreateRoom, code, std::move(text));
      return false;
    };
    for (auto [what, text] : {std::pair<const char*, const std::string*>{"Room name", &m.name}, {"Nickname", &m.text}})
      if (std::string why = NameProblem(c, Kind::CreateRoom, what, *text); !why.empty())
        return fail(kInvalidOperation, why);
    if (rooms.count(m.name) || link.Claiming(m.name))
      return fail(kGameIdAlreadyExists, "A game with the specified id already exist.");
    std::erase_if(m.roomProperties, [](const auto& entry) { return entry.second.IsNull(); });
    if (size_t n = PropertyTableBytes(m.roomProperties); n > config.maxRoomPropertyBytes) {
      Drop(c, "CreateRoom",
           fmt::format("room properties of {} bytes over the bound of {} bytes", n, config.maxRoomPropertyBytes));
      return fail(kInvalidOperation, fmt::format("Room properties over {} bytes", config.maxRoomPropertyBytes));
    }
    if (mayBalance && config.directory)
      if (const DirectoryNode* target = link.BalanceTarget(rooms.size() + link.ClaimingCount() >= config.maxRooms,
                                                           config.balanceMargin, config.maxPlayersPerRoom)) {
        RedirectTo(c, Kind::CreateRoom, target->name, target->address, m.name);
        return false;
      }
    if (rooms.size() + link.ClaimingCount() >= config.maxRooms) {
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
    if (std::string why = JoinerProblem(RecordBytes(1, m.text, props), nullptr); !why.empty()) {
      Drop(c, "CreateRoom", why);
      return fail(kInvalidOperation, why);
    }
    return true;
  }

  void CreateNow(Conn& c, Message& m) {
    PropertyTable props = JoinerProperties(m);
    size_t bytes = RecordBytes(1, m.text, props);
    auto room = std::make_unique<Room>(m.name, m.options, bounds);
    room->creatorAddress = c.address;
    room->properties = std::move(m.roomProperties);
    room->createdMs = static_cast<uint64_t>(WallNow() * 1000);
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

  void HandleJoinByName(Conn& c, Message& m) {
    if (c.room) return Fail(c, Kind::JoinRoom, kInvalidOperation, "Already in a room");
    if (!Idle(c, Kind::JoinRoom)) return;
    bool redirected = !m.payload.empty();
    if (redirected && !TakeTicket(c, Kind::JoinRoom, m.name, m.payload)) return;
    if (std::string why = NameProblem(c, Kind::JoinRoom, "Nickname", m.text); !why.empty())
      return Fail(c, Kind::JoinRoom, kInvalidOperation, why);
    if (auto it = rooms.find(m.name); it != rooms.end()) return HandleJoin(c, *it->second, m);
    if (!config.directory || redirected) return Fail(c, Kind::JoinRoom, kGameDoesNotExist, "Game does not exist");
    if (!config.directory->Reachable()) return RefuseWithoutDirectory(c, Kind::JoinRoom);
    if (!BeginLookup(c, Kind::JoinRoom)) return;
    auto op = std::make_shared<Message>(std::move(m));
    config.directory->Find(op->name, [this, id = c.id, seq = c.opSeq, op](std::optional<DirectoryRoom> found) {
      Conn* c = EndLookup(id, seq);
      if (!c || c->room) return;
      if (auto it = rooms.find(op->name); it != rooms.end()) return HandleJoin(*c, *it->second, *op);
      if (!found && !config.directory->Reachable()) return RefuseWithoutDirectory(*c, Kind::JoinRoom);
      if (!found || found->node == config.directory->NodeName())
        return Fail(*c, Kind::JoinRoom, kGameDoesNotExist, "Game does not exist");
      // The causes one node would give, without the trip to the other.
      if (!found->isOpen) return Fail(*c, Kind::JoinRoom, kGameClosed, "Game closed");
      if (found->players >= found->maxPlayers) return Fail(*c, Kind::JoinRoom, kGameFull, "Game full");
      RedirectTo(*c, Kind::JoinRoom, found->node, found->address, op->name);
    });
  }

  void HandleJoin(Conn& c, Room& room, Message& m) {
    auto fail = [&](int16_t code, std::string text) {
      Send(c, Message{.kind = Kind::JoinFailed, .code = code, .text = std::move(text)});
    };
    if (!room.options.isOpen) return fail(kGameClosed, "Game closed");
    if (room.PlayerCount() >= room.options.maxPlayers) return fail(kGameFull, "Game full");
    PropertyTable props = JoinerProperties(m);
    size_t bytes = RecordBytes(room.NextPlayerId(), m.text, props);
    if (std::string why = JoinerProblem(bytes, &room); !why.empty())
      return fail(bytes > config.maxPlayerBytes ? kInvalidOperation : kGameFull, why);
    EnterRoom(c, room, m.text, std::move(props), bytes);
  }

  void HandleJoinRandom(Conn& c, Message& m) {
    auto fail = [&](int16_t code, std::string text) { Fail(c, Kind::JoinRandom, code, std::move(text)); };
    if (c.room) return fail(kInvalidOperation, "Already in a room");
    if (!Idle(c, Kind::JoinRandom)) return;
    bool redirected = !m.payload.empty();
    if (redirected && !TakeTicket(c, Kind::JoinRandom, m.name, m.payload)) return;
    if (std::string why = NameProblem(c, Kind::JoinRandom, "Nickname", m.text); !why.empty())
      return fail(kInvalidOperation, why);
    PropertyTable props = JoinerProperties(m);
    size_t bytes = RecordBytes(1, m.text, props);
    if (std::string why = JoinerProblem(bytes, nullptr); !why.empty()) return fail(kInvalidOperation, why);
    auto wanted = [&](bool open, bool visible, size_t players, uint8_t maxPlayers, const PropertyTable& properties) {
      return open && visible && players < maxPlayers && (m.code <= 0 || m.code == maxPlayers) &&
             Lobby::Matches(properties, m.roomProperties);
    };
    auto fits = [&](Room& r) {
      return wanted(r.options.isOpen, r.options.isVisible, r.PlayerCount(), r.options.maxPlayers, r.properties) &&
             JoinerProblem(bytes, &r).empty();
    };
    // A client sent here for a room takes that one while it still has a place.
    if (redirected)
      if (auto it = rooms.find(m.name); it != rooms.end() && fits(*it->second))
        return EnterRoom(c, *it->second, m.text, std::move(props), bytes);
    Room* best = nullptr;
    for (auto& [name, room] : rooms)
      if (fits(*room) && (!best || room->order < best->order)) best = room.get();
    if (best) return EnterRoom(c, *best, m.text, std::move(props), bytes);
    // None here: the oldest fitting room of another node.
    if (config.directory && !redirected) {
      const DirectoryRoom* remote = nullptr;
      for (const DirectoryRoom& r : config.directory->OtherRooms())
        if (!r.name.empty() && !rooms.count(r.name) &&
            wanted(r.isOpen, r.isVisible, static_cast<size_t>(std::max(0, r.players)),
                   static_cast<uint8_t>(std::clamp(r.maxPlayers, 0, 255)), r.properties) &&
            (!remote || r.createdMs < remote->createdMs))
          remote = &r;
      if (remote) return RedirectTo(c, Kind::JoinRandom, remote->node, remote->address, remote->name);
    }
    fail(kNoRandomMatchFound, "No match found");
  }

  void EnterRoom(Conn& c, Room& room, const std::string& nickname, PropertyTable props, size_t bytes) {
    if (room.NextPlayerId() > kMaxPlayerId) {
      Send(c, Message{.kind = Kind::JoinFailed, .code = kGameClosed, .text = "Game closed"});
      return;
    }
    if (lobby.Leave(c.id)) Send(c, Message{.kind = Kind::LobbyLeft});
    bool first = room.PlayerCount() == 0;
    RoomPlayer& p = room.Add(c.id, nickname, std::move(props), bytes);
    c.room = &room;
    c.playerId = p.id;
    c.heardSeq = room.Seq();
    SendJoined(c, room);
    // Late joiners get creations and buffered calls in the order they were
    // sent, in pieces, so that a large replay neither stalls the server nor
    // floods the joiner's link; what reaches the room meanwhile waits behind it.
    std::vector<const Room::CachedEvent*> all;
    for (const Room::CachedEvent& e : room.Cache()) all.push_back(&e);
    QueueReplay(c, {}, all);
    IssueRejoinToken(c, room);
    if (!first) {
      Message entered{.kind = Kind::PlayerEntered};
      entered.players.push_back(room.Find(c.playerId)->Record());
      ToRoom(room, entered, c.playerId);
    }
    NotifyLobby(room, false);
  }

  // The room as a joiner (or a returner) first sees it.
  void SendJoined(Conn& c, const Room& room) {
    Message joined{.kind = Kind::RoomJoined,
                   .playerId = c.playerId,
                   .masterId = room.MasterId(),
                   .name = room.name,
                   .text = room.scene,
                   .roomProperties = room.properties,
                   .options = room.options};
    for (const RoomPlayer& q : room.Players()) joined.players.push_back(q.Record());
    Send(c, joined);
  }

  // Destroys and cached events merged by the order the room saw them, then sent in pieces.
  void QueueReplay(Conn& c, const std::vector<std::pair<uint64_t, int32_t>>& destroys,
                   const std::vector<const Room::CachedEvent*>& events) {
    size_t d = 0, e = 0;
    while (d < destroys.size() || e < events.size()) {
      SharedBytes bytes;
      if (e == events.size() || (d < destroys.size() && destroys[d].first < events[e]->seq)) {
        bytes = std::make_shared<const Bytes>(Encode(Message{.kind = Kind::Destroy, .viewId = destroys[d++].second}));
      } else {
        bytes = events[e++]->bytes;
      }
      c.replay.push_back({std::move(bytes), Channel::Reliable});
      c.replayBytes += c.replay.back().bytes->size();
    }
    if (c.replay.empty()) return;
    if (!c.inReplayList) replaying.push_back(c.id);
    c.inReplayList = true;
    PumpReplay(c);
  }

  // ---------------------------------------------------------------- held seats

  std::string RoomWord(const Room& room) const {
    // A hidden room's name is its key: it is never logged.
    return room.options.isVisible ? fmt::format("room '{}'", EscapeForLog(room.name)) : "a hidden room";
  }

  // A fresh single-use token for the seat, bound to the key this connection was handed.
  void IssueRejoinToken(Conn& c, Room& room) {
    if (config.rejoinSeconds <= 0 || c.handedKey.empty()) return;
    Bytes token(16);
    if (auto filled = FillOsRandom(token); !filled) {
      Log(LogLevel::Error, fmt::format("no rejoin token for {}: {}", Who(c), filled.Error()));
      return;
    }
    room.SetToken(c.playerId, token, c.handedKey);
    Send(c, Message{.kind = Kind::RejoinToken,
                    .playerId = c.playerId,
                    .code = static_cast<int16_t>(std::min(config.rejoinSeconds, 32767.0)),
                    .name = room.name,
                    .payload = std::move(token)});
  }

  void HoldSeat(Conn& c) {
    Room& room = *c.room;
    int32_t id = c.playerId;
    c.room = nullptr;
    c.playerId = -1;
    c.replay.clear();
    c.replayBytes = 0;
    if (!room.Find(id) || room.Find(id)->token.empty()) return Depart(room, id), void();
    bool masterMoved = room.Hold(id, Now() + config.rejoinSeconds, c.heardSeq);
    holdingRooms.insert(room.name);
    Log(LogLevel::Info,
        fmt::format("player {} (connection {}) in {} dropped without leaving: its seat is held for {} s", id, c.id,
                    RoomWord(room), config.rejoinSeconds));
    ToRoom(room, Message{.kind = Kind::PlayerReconnecting, .playerId = id}, id);
    if (masterMoved) ToRoom(room, Message{.kind = Kind::MasterChanged, .playerId = room.MasterId()}, id);
  }

  // Held seats whose grace is over go as leavers do.
  void GiveUpSeats() {
    double now = Now();
    std::vector<std::string> names(holdingRooms.begin(), holdingRooms.end());
    for (const std::string& name : names) {
      auto it = rooms.find(name);
      if (it == rooms.end()) {
        holdingRooms.erase(name);
        continue;
      }
      Room& room = *it->second;
      for (int32_t id : room.Expired(now)) {
        ++seatsGivenUp;
        Log(LogLevel::Info, fmt::format("player {} in {} did not return within {} s: it leaves", id, RoomWord(room),
                                        config.rejoinSeconds));
        if (!Depart(room, id)) break;  // the room went with its last seat
      }
      if (auto left = rooms.find(name); left == rooms.end() || left->second->HeldCount() == 0) holdingRooms.erase(name);
    }
  }

  void RefuseRejoin(Conn& c, int32_t player, int16_t code, const std::string& why) {
    ++rejoinsRefused;
    ++dropped[static_cast<size_t>(DropCause::Refused)];
    // The room is not named: a hidden room's name is its key.
    ConnLog(c, LogLevel::Warning,
            [&] { return fmt::format("refused the rejoin of connection {} as player {}: {}", c.id, player, why); });
    Send(c, Message{.kind = Kind::RejoinFailed, .code = code, .text = "Rejoin refused: " + why});
  }

  void HandleRejoin(Conn& c, Message& m) {
    if (c.room) return RefuseRejoin(c, m.playerId, kInvalidOperation, "already in a room");
    if (c.pending) return RefuseRejoin(c, m.playerId, kInvalidOperation, "another room operation is under way");
    if (config.rejoinSeconds <= 0) return RefuseRejoin(c, m.playerId, kGameDoesNotExist, "this node holds no seats");
    auto it = rooms.find(m.name);
    if (it == rooms.end()) return RejoinElsewhere(c, m);
    Room& room = *it->second;
    SeatRefusal why = room.CheckToken(m.playerId, m.payload, c.presentedKey);
    if (why == SeatRefusal::Missed) Depart(room, m.playerId);
    if (why != SeatRefusal::None)
      return RefuseRejoin(c, m.playerId, why == SeatRefusal::NoSeat ? kGameDoesNotExist : kInvalidOperation,
                          SeatRefusalText(why));
    RoomPlayer& seat = *room.Find(m.playerId);
    if (!seat.held) {
      // The old connection has not timed out yet: the token says this is the same player, who is back now.
      if (Conn* old = ConnOf(seat.conn)) {
        HoldSeat(*old);
        old->closing = true;
        out.Close(old->id);
      }
    }
    if (lobby.Leave(c.id)) Send(c, Message{.kind = Kind::LobbyLeft});
    double away = Now() - (seat.heldUntil - config.rejoinSeconds);
    Room::Missed missed;
    // A client that kept the room gets what it missed; one that holds nothing, all of it.
    bool becameMaster = room.Resume(m.playerId, c.id, m.code != 0 ? &missed : nullptr);
    if (m.code == 0)
      for (const Room::CachedEvent& e : room.Cache()) missed.events.push_back(&e);
    c.room = &room;
    c.playerId = m.playerId;
    c.heardSeq = room.Seq();
    ++rejoins;
    Log(LogLevel::Info,
        fmt::format("player {} (connection {}) rejoined {} after {:.1f} s", c.playerId, c.id, RoomWord(room), away));
    SendJoined(c, room);
    QueueReplay(c, missed.destroys, missed.events);
    IssueRejoinToken(c, room);
    ToRoom(room, Message{.kind = Kind::PlayerReturned, .playerId = c.playerId}, c.playerId);
    if (becameMaster) ToRoom(room, Message{.kind = Kind::MasterChanged, .playerId = room.MasterId()}, c.playerId);
    if (room.HeldCount() == 0) holdingRooms.erase(room.name);
  }

  // The room is not here: the node that holds it, when the directory knows one.
  void RejoinElsewhere(Conn& c, const Message& m) {
    if (!config.directory || !config.directory->Reachable())
      return RefuseRejoin(c, m.playerId, kGameDoesNotExist, SeatRefusalText(SeatRefusal::NoSeat));
    if (pendingLookups >= config.maxPendingLookups) return RefuseRejoin(c, m.playerId, kServerFull, "the node is busy");
    c.pending = true;
    ++c.opSeq;
    ++pendingLookups;
    auto op = std::make_shared<Message>(m);
    config.directory->Find(op->name, [this, id = c.id, seq = c.opSeq, op](std::optional<DirectoryRoom> found) {
      Conn* c = EndLookup(id, seq);
      if (!c || c->room) return;
      if (rooms.count(op->name)) return HandleRejoin(*c, *op);
      if (!found || found->node == config.directory->NodeName())
        return RefuseRejoin(*c, op->playerId, kGameDoesNotExist, SeatRefusalText(SeatRefusal::NoSeat));
      // The token is the room's node's to check; this node only says where that is.
      Log(LogLevel::Debug,
          fmt::format("connection {}: Rejoin goes to node '{}' at {}", c->id, found->node, found->address));
      Send(*c, Message{.kind = Kind::Redirect,
                       .code = static_cast<int16_t>(Kind::Rejoin),
                       .name = op->name,
                       .text = found->address});
    });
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
    if (notifyLeaver) Send(c, Message{.kind = Kind::RoomLeft});
    Depart(room, id);
  }

  // The player is out of the room (it left, or its held seat's time is over);
  // false when the room went with it.
  bool Depart(Room& room, int32_t id) {
    Room::Departure d = room.Remove(id);
    if (d.empty) {
      EraseRoom(room);
      return false;
    }
    for (int32_t viewId : d.destroyed) ToRoom(room, Message{.kind = Kind::Destroy, .sender = id, .viewId = viewId}, 0);
    ToRoom(room, Message{.kind = Kind::PlayerLeft, .playerId = id}, 0);
    if (d.masterMoved) ToRoom(room, Message{.kind = Kind::MasterChanged, .playerId = room.MasterId()}, 0);
    NotifyLobby(room, false);
    return true;
  }

  void HandleRoomFlags(Conn& c, const Message& m) {
    Room& room = *c.room;
    if (c.playerId != room.MasterId()) return Drop(c, "SetRoomFlags", "only the master sets the room's flags");
    if (m.playerId & kSetOpen) room.options.isOpen = m.options.isOpen;
    if (m.playerId & kSetVisible) room.options.isVisible = m.options.isVisible;
    ToRoom(room, Message{.kind = Kind::RoomFlags, .playerId = m.playerId, .options = room.options}, 0);
    NotifyLobby(room, false);
  }

  void HandleProperties(Conn& c, Message& m) {
    Room& room = *c.room;
    RoomPlayer* p = room.Find(c.playerId);
    if (!p) return;
    // The message names no player: a client can only ever change its own entry.
    Message out{.kind = Kind::PlayerProperties, .playerId = p->id};
    std::string nickname = p->nickname;
    PropertyTable props = p->properties;
    if (m.kind == Kind::SetNickname) {
      if (std::string why = NameProblem(c, Kind::SetNickname, "Nickname", m.text); !why.empty())
        return Tell(c, fmt::format("SetNickname refused: {}", why));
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
    else if (room.PlayerBytes() - p->bytes + bytes > config.maxRoomPlayerBytes)
      why = fmt::format("the room's player properties would take {} bytes, the bound is {} bytes",
                        room.PlayerBytes() - p->bytes + bytes, config.maxRoomPlayerBytes);
    if (!why.empty()) {
      Drop(c, KindName(m.kind), why);
      return Tell(c, fmt::format("{} refused: {}", KindName(m.kind), why));
    }
    room.SetRecord(*p, std::move(nickname), std::move(props), bytes);
    if (m.kind == Kind::SetProperties) out.properties = std::move(m.properties);
    ToRoom(room, out, room.options.broadcastPropsChangeToAll ? 0 : p->id);
  }

  void HandleInstantiate(Conn& c, Message& m) {
    Room& room = *c.room;
    int64_t lo = static_cast<int64_t>(c.playerId) * kViewIdsPerPlayer;
    if (m.viewId < lo || m.viewId >= lo + kViewIdsPerPlayer)
      return Drop(c, "Instantiate", fmt::format("view id {} outside the sender's block", m.viewId));
    if (room.HasView(m.viewId)) return Drop(c, "Instantiate", fmt::format("view id {} already in use", m.viewId));
    if (m.flag && c.playerId != room.MasterId()) return Drop(c, "Instantiate", "only the master creates room objects");
    if (room.ObjectsFull())
      return Drop(c, "Instantiate", fmt::format("over the bound of {} objects per room", config.maxObjectsPerRoom));
    m.sender = c.playerId;
    m.playerId = m.flag ? 0 : c.playerId;
    auto bytes = std::make_shared<const Bytes>(Encode(m));
    if (!room.CacheHas(bytes->size())) {
      std::string what = fmt::format("Instantiate of \"{}\"", m.name);
      Drop(c, fmt::format("Instantiate of \"{}\"", EscapeForLog(m.name)),
           fmt::format("over the bound of {} buffered bytes per room", config.maxBufferedBytesPerRoom));
      return Tell(c, CacheFull(room, what));
    }
    room.AddCreation(c.playerId, m.viewId, m.playerId, m.flag, bytes);
    ToRoom(room, bytes, c.playerId);
  }

  void HandleDestroy(Conn& c, const Message& m) {
    Room& room = *c.room;
    if (!room.Controls(c.playerId, m.viewId))
      return Drop(c, "Destroy", fmt::format("view {} is not the sender's to destroy", m.viewId));
    room.RemoveView(m.viewId);
    ToRoom(room, Message{.kind = Kind::Destroy, .sender = c.playerId, .viewId = m.viewId}, c.playerId);
  }

  void HandleRpc(Conn& c, const Message& m, std::span<const uint8_t> raw) {
    Room& room = *c.room;
    if (m.viewId <= 0) return Drop(c, "Rpc", fmt::format("bad view id {}", m.viewId));
    bool buffered = m.target == Target::AllBuffered || m.target == Target::OthersBuffered;
    if (buffered && room.CallsFull())
      return Drop(c, fmt::format("buffered call \"{}\"", EscapeForLog(m.name)),
                  fmt::format("over the bound of {} buffered calls per room", config.maxBufferedCallsPerRoom));
    if (buffered && !room.CacheHas(raw.size())) {
      Drop(c, fmt::format("buffered call \"{}\"", EscapeForLog(m.name)),
           fmt::format("over the bound of {} buffered bytes per room", config.maxBufferedBytesPerRoom));
      return Tell(c, CacheFull(room, fmt::format("buffered call \"{}\"", m.name)));
    }
    SharedBytes bytes = Stamp(raw, c.playerId);
    // A receiver that already has more than the bound waiting gets no new
    // calls until it has taken what waits: a buffered call still reaches it
    // later through the room's cache, if it joins again.
    bool refused = false;
    auto to = [&](const RoomPlayer& p) {
      Conn* r = ConnOf(p.conn);
      if (!r) return;  // a held seat: what was buffered reaches it on its return
      Conn& receiver = *r;
      if (!buffered && out.Backlog(receiver.id) > config.admitBacklogBytes) {
        refused = true;
        return;
      }
      Deliver(receiver, bytes);
    };
    switch (m.target) {
      case Target::All:
      case Target::Others:
      case Target::AllBuffered:
      case Target::OthersBuffered:
        // The sender ran an All call itself when it made it.
        for (const RoomPlayer& p : room.Players())
          if (p.id != c.playerId) to(p);
        break;
      case Target::AllViaServer:
        for (const RoomPlayer& p : room.Players()) to(p);
        break;
      case Target::Master:
        if (room.MasterId() != c.playerId)
          if (const RoomPlayer* p = room.Find(room.MasterId())) to(*p);
        break;
      case Target::Player:
        if (m.playerId != c.playerId) {
          if (const RoomPlayer* p = room.Find(m.playerId)) to(*p);
        }
        break;
    }
    if (refused) RefuseBusy(c);
    if (buffered) room.AddBufferedCall(c.playerId, m.viewId, bytes);
  }

  void HandleState(Conn& c, const Message& m, std::span<const uint8_t> raw) {
    Room& room = *c.room;
    if (!room.Controls(c.playerId, m.viewId)) return;  // a late stream after an ownership change: quietly stale
    ToRoom(room, Stamp(raw, c.playerId), c.playerId, Channel::Unreliable);
  }

  void HandleLoadScene(Conn& c, const Message& m, std::span<const uint8_t> raw) {
    Room& room = *c.room;
    if (c.playerId != room.MasterId()) return Drop(c, "LoadScene", "only the master loads scenes for the room");
    room.scene = m.name;
    ToRoom(room, Stamp(raw, c.playerId), c.playerId);
  }

  // Room-list delta for the lobby, and the room's record in the directory.
  void NotifyLobby(Room& room, bool gone) {
    if (config.directory) {
      if (gone)
        config.directory->DropRoom(room.name);
      else
        config.directory->PutRoom(link.RecordOf(room));
    }
    if (auto delta = lobby.Changed(room, gone)) SendRoomList(nullptr, {std::move(*delta)});
  }

  // A room list to one connection (even an empty one), or a delta to everyone in the lobby.
  void SendRoomList(Conn* to, std::vector<RoomListing> listings) {
    for (const Message& piece : lobby.Pieces(std::move(listings), to != nullptr)) {
      auto encoded = std::make_shared<const Bytes>(Encode(piece));
      if (to) {
        Deliver(*to, encoded);
        continue;
      }
      for (ConnId id : lobby.Members())
        if (Conn* c = ConnOf(id)) Deliver(*c, encoded);
    }
  }

  // The lobby hears what changed among the other nodes' visible rooms.
  void SyncRemoteListings() {
    std::map<std::string, RoomListing> now;
    for (const DirectoryRoom& r : config.directory->OtherRooms())
      if (!r.name.empty() && r.isVisible)
        now[r.name] = RoomListing{r.name, r.players, r.maxPlayers, r.isOpen, true, false, r.properties};
    auto delta = lobby.SyncRemote(std::move(now), [&](const std::string& name) { return rooms.count(name) != 0; });
    if (!delta.empty()) SendRoomList(nullptr, std::move(delta));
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
void ServerCore::SetAdmission(double share) { _impl->admission.SetShare(share); }
double ServerCore::Admission() const { return _impl->admission.Share(); }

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
  for (auto& [name, room] : _impl->rooms) s.players += room->PlayerCount();
  const ClusterCounts& c = _impl->link.Counts();
  s.redirectsCreate = c.redirectsCreate;
  s.redirectsJoin = c.redirectsJoin;
  s.redirectsRandom = c.redirectsRandom;
  s.ticketsTaken = c.ticketsTaken;
  s.ticketsRefused = c.ticketsRefused;
  s.namesTaken = c.namesTaken;
  s.refusedFull = _impl->refusedFull;
  for (auto& [name, room] : _impl->rooms) s.seatsHeld += room->HeldCount();
  s.rejoins = _impl->rejoins;
  s.rejoinsRefused = _impl->rejoinsRefused;
  s.seatsGivenUp = _impl->seatsGivenUp;
  return s;
}

std::vector<RoomListing> ServerCore::Rooms() const {
  std::vector<RoomListing> out;
  for (auto& [n, r] : _impl->rooms) out.push_back(Lobby::ListingOf(*r, false));
  return out;
}

int32_t ServerCore::MasterOf(const std::string& room) const {
  const Room* r = _impl->FindRoom(room);
  return r ? r->MasterId() : -1;
}

size_t ServerCore::BufferedCallsOf(const std::string& room) const {
  const Room* r = _impl->FindRoom(room);
  return r ? r->BufferedCalls() : 0;
}

size_t ServerCore::BufferedBytesOf(const std::string& room) const {
  const Room* r = _impl->FindRoom(room);
  return r ? r->CacheBytes() : 0;
}

size_t ServerCore::PendingReplayBytes() const {
  size_t n = 0;
  for (auto& [id, c] : _impl->conns) n += c.replayBytes;
  return n;
}

ConnId ServerCore::ConnectionOf(const std::string& room, int32_t player) const {
  const Room* r = _impl->FindRoom(room);
  const RoomPlayer* p = r ? r->Find(player) : nullptr;
  return p ? p->conn : 0;
}

bool ServerCore::IsHeld(const std::string& room, int32_t player) const {
  const Room* r = _impl->FindRoom(room);
  const RoomPlayer* p = r ? r->Find(player) : nullptr;
  return p && p->held;
}

size_t ServerCore::HeldSeatBytes() const {
  size_t n = 0;
  for (const std::string& name : _impl->holdingRooms)
    if (const Room* r = _impl->FindRoom(name))
      for (const RoomPlayer& p : r->Players())
        if (p.held) n += r->HeldSeatBytes(p.id);
  return n;
}

}  // namespace rooms
