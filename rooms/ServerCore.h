#pragma once
// The rules of the room service, independent of the transport: handshake,
// lobby with room-list deltas, rooms with capacity, flags and one master,
// replicated objects, remote calls with targets and buffering, player
// properties, scene loads, and the bounds that protect a room from one
// misbehaving client. The server stamps every message with its sender's id.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rooms/Limits.h"
#include "rooms/Log.h"
#include "rooms/Protocol.h"
#include "rooms/Transport.h"

namespace rooms {

struct ServerConfig {
  std::string region = "eu";
  size_t maxRooms = 1000;
  uint8_t maxPlayersPerRoom = 6;
  Limits limits;
  // Reliable operations and calls per second per client, with a burst allowance.
  double messagesPerSecond = 300;
  double messageBurst = 1200;
  // State-stream messages per second per client (they are small and frequent).
  double statesPerSecond = 2000;
  double stateBurst = 4000;
  size_t maxBufferedCallsPerRoom = 4096;
  size_t maxObjectsPerRoom = 4096;
  LogFn log;
  // Seconds; the steady clock when empty.
  std::function<double()> clock;
};

// Each player creates view ids in its own block: [id * kViewIdsPerPlayer, (id+1) * kViewIdsPerPlayer).
// Player ids are never reused in a room, so ids never collide, also after a
// master switch. Block 0 is the scene's fixed ids, controlled by the master.
constexpr int32_t kViewIdsPerPlayer = 100000;
constexpr int32_t kMaxPlayerId = INT32_MAX / kViewIdsPerPlayer - 1;

class ServerCore {
 public:
  ServerCore(ServerConfig config, ServerOutput& out);
  ~ServerCore();
  ServerCore(const ServerCore&) = delete;
  ServerCore& operator=(const ServerCore&) = delete;

  void OnConnect(ConnId conn);
  void OnReceive(ConnId conn, std::span<const uint8_t> bytes, Channel channel);
  // The connection is gone (goodbye, time-out, closed): the player leaves its room.
  void OnDisconnect(ConnId conn);

  const ServerConfig& config() const { return _config; }
  size_t RoomCount() const { return _rooms.size(); }
  size_t ConnectionCount() const { return _conns.size(); }
  uint64_t Deliveries() const { return _deliveries; }
  // Visible or not, for diagnostics and tests.
  std::vector<RoomListing> Rooms() const;
  // The master and the buffered-call count of a room; -1 / 0 when there is no such room.
  int32_t MasterOf(const std::string& room) const;
  size_t BufferedCallsOf(const std::string& room) const;

 private:
  struct Room;
  struct Conn {
    ConnId id = 0;
    bool welcomed = false;
    bool inLobby = false;
    Room* room = nullptr;
    int32_t playerId = -1;
    double tokens = 0, stateTokens = 0, lastRefill = 0, lastDropLog = -1e18;
    uint64_t droppedSinceLog = 0;
  };
  struct Player {
    int32_t id;
    ConnId conn;
    std::string nickname;
    PropertyTable properties;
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
    RoomOptions options;
    uint64_t order = 0;
    std::vector<Player> players;  // ascending ids
    int32_t masterId = 0;
    int32_t nextPlayerId = 1;
    std::unordered_map<int32_t, View> views;
    std::vector<CachedEvent> cache;
    size_t bufferedCalls = 0;
    std::string scene;
    bool listed = false;  // the lobby currently shows it
  };

  double Now() const;
  void Log(LogLevel level, std::string_view text) const;
  void Drop(const Conn& c, std::string_view what, std::string_view why);
  bool TakeToken(Conn& c, Channel channel);
  void Send(const Conn& c, const Message& m);
  void Send(ConnId conn, const SharedBytes& bytes, Channel channel = Channel::Reliable);
  void ToRoom(Room& room, const SharedBytes& bytes, int32_t except, Channel channel = Channel::Reliable);
  Player* FindPlayer(Room& room, int32_t id);
  Conn* ConnOf(ConnId id);

  void HandleHello(Conn& c, const Message& m);
  void HandleCreate(Conn& c, Message& m);
  void HandleJoin(Conn& c, Room& room, Message& m);
  void HandleJoinRandom(Conn& c, Message& m);
  void HandleRoomFlags(Conn& c, const Message& m);
  void HandleProperties(Conn& c, Message& m);
  void HandleInstantiate(Conn& c, Message& m);
  void HandleDestroy(Conn& c, const Message& m);
  void HandleRpc(Conn& c, const Message& m, std::span<const uint8_t> raw);
  void HandleState(Conn& c, const Message& m, std::span<const uint8_t> raw);
  void HandleLoadScene(Conn& c, const Message& m, std::span<const uint8_t> raw);

  void EnterRoom(Conn& c, Room& room, Message& m);
  void LeaveRoom(Conn& c, bool notifyLeaver);
  void RemoveCachedView(Room& room, int32_t viewId);
  // Room-list delta for the lobby: added/changed while visible, removed when it stops being listed.
  void NotifyLobby(Room& room, bool gone);
  RoomListing ListingOf(const Room& room, bool removed) const;
  bool Controls(const Room& room, int32_t player, int32_t viewId) const;
  // Copies a client's bytes with the stamped sender id written over theirs.
  SharedBytes Stamp(std::span<const uint8_t> raw, int32_t sender) const;

  ServerConfig _config;
  ServerOutput& _out;
  std::unordered_map<ConnId, Conn> _conns;
  std::map<std::string, std::unique_ptr<Room>> _rooms;
  uint64_t _roomOrder = 0;
  uint64_t _deliveries = 0;
  uint64_t _generatedNames = 0;
};

}  // namespace rooms
