#pragma once
// The rules of the room service, independent of the transport: handshake,
// lobby with room-list deltas, rooms with capacity, flags and one master,
// replicated objects, remote calls with targets and buffering, player
// properties, scene loads, and the bounds that protect a room from one
// misbehaving client. The server stamps every message with its sender's id.
//
// Every bound that memory depends on is in bytes: what a room buffers for late
// joiners, what its players' properties hold (so that a RoomJoined always fits
// the client's message bound), and what one connection may make the server log.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rooms/Directory.h"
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
  // What a room keeps for late joiners (creations and buffered calls), in
  // encoded bytes. A room at the bound refuses further buffering and tells the sender.
  size_t maxBufferedBytesPerRoom = 4 * 1024 * 1024;
  // One player's nickname and properties, encoded, and all players' of a room.
  // The room's bound is kept under the message bound, less room for the rest of a RoomJoined.
  size_t maxPlayerBytes = 16 * 1024;
  size_t maxRoomPlayerBytes = 128 * 1024;
  size_t maxRoomNameBytes = 128;
  // A joiner's replay goes out in pieces: at most this much per pass, and only
  // while the transport holds less than `replayBacklogBytes` unsent for it.
  size_t replayBytesPerPass = 64 * 1024;
  size_t replayBacklogBytes = 256 * 1024;
  // Connections the node holds at once (0: no bound here); one over it is
  // refused with "Server full" and a line, so a full node is never silent.
  size_t maxConnections = 0;
  // Per source address (a LAN party never meets these; a host holding thousands does).
  size_t maxConnectionsPerAddress = 256;
  size_t maxRoomsPerAddress = 64;
  // Log lines one connection (or one address) may cause per window; what is
  // over is counted and told in one summary line when the window ends.
  size_t logLinesPerWindow = 10;
  double logWindowSeconds = 10;
  // A receiver with more than this waiting for it makes the server tell the
  // sender (once per log window) that its calls are late; a client over its
  // message rate is told once per window too.
  size_t busyBacklogBytes = 256 * 1024;
  // A receiver with more than this waiting for it (in flight and queued) is
  // refused new unbuffered calls: a `busy` drop, the sender told once per log
  // window. What waits for one client is then bounded near this, not by time.
  size_t admitBacklogBytes = 128 * 1024;
  // A room's lobby-visible properties, encoded.
  size_t maxRoomPropertyBytes = 1024;
  // The lobby directory shared with other nodes (it outlives the core); none: the node serves alone.
  Directory* directory = nullptr;
  // Seals redirect tickets; the same on every node of the service, never built in.
  std::string clusterSecret;
  double ticketSeconds = 10;
  // A create goes to another node of the region when that node has at least
  // this many fewer connections (or this node is full).
  uint64_t balanceMargin = 12;
  // Room operations waiting for the directory at once, over all connections.
  size_t maxPendingLookups = 4096;
  // Seconds a player's seat is held after its connection drops without a
  // leave (time-out, transport error): same id, views, properties and place,
  // for its return with the rejoin token the node handed. 0: not held.
  double rejoinSeconds = 60;
  LogFn log;
  // Seconds; the steady clock when empty.
  std::function<double()> clock;
};

// Why a message from a client was not relayed.
enum class DropCause : uint8_t {
  Rate,       // over the per-client message rate
  Malformed,  // not decodable, or a bad batch frame
  Oversize,   // over the message bound
  Refused,    // decodable but not allowed (rights, bounds, state)
  Busy,       // a call or state refused while the node or its receiver is backed up
  Count
};
const char* DropCauseName(DropCause cause);

struct ServerStats {
  uint64_t messagesIn = 0;
  uint64_t bytesIn = 0;
  uint64_t deliveries = 0;  // messages handed to the transport, one per receiver
  uint64_t bytesOut = 0;
  uint64_t dropped[static_cast<size_t>(DropCause::Count)] = {};
  uint64_t busyNotices = 0;  // senders told that their receivers are backed up
  uint64_t players = 0;      // in rooms now
  // Clients sent to another node, by the operation they asked for.
  uint64_t redirectsCreate = 0, redirectsJoin = 0, redirectsRandom = 0;
  uint64_t ticketsTaken = 0, ticketsRefused = 0;
  uint64_t namesTaken = 0;   // creates refused because another node has the name
  uint64_t refusedFull = 0;  // connections refused at the node's bound of connections
  // Seats held now for players away; returns to them, rejoins refused, and seats given up after the grace.
  uint64_t seatsHeld = 0, rejoins = 0, rejoinsRefused = 0, seatsGivenUp = 0;
};

class ServerCore {
 public:
  ServerCore(ServerConfig config, ServerOutput& out);
  ~ServerCore();
  ServerCore(const ServerCore&) = delete;
  ServerCore& operator=(const ServerCore&) = delete;

  // `address` is where the connection comes from; connections and rooms are
  // bounded per address. An empty address is not counted (in-process clients).
  void OnConnect(ConnId conn, std::string_view address = {});
  void OnReceive(ConnId conn, std::span<const uint8_t> bytes, Channel channel);
  // The connection is gone (goodbye, time-out, closed): the player leaves its room.
  void OnDisconnect(ConnId conn);
  // Once per transport pass: continues joiners' replays and writes the
  // summary lines of connections whose log was held back.
  void Tick();
  // The share of its players' calls, states and voice the node takes in
  // (1: all, the default); the rest is refused evenly over time, each sender
  // told once per log window. A node behind its input sets it below 1, so what
  // it does relay stays on time instead of everything arriving ever later.
  void SetAdmission(double share);
  double Admission() const;

  const ServerConfig& config() const;
  size_t RoomCount() const;
  size_t ConnectionCount() const;
  uint64_t Deliveries() const;
  ServerStats Stats() const;
  // Visible or not, for diagnostics and tests.
  std::vector<RoomListing> Rooms() const;
  // The master, the buffered-call count and the buffered bytes of a room; -1 / 0 / 0 when there is no such room.
  int32_t MasterOf(const std::string& room) const;
  size_t BufferedCallsOf(const std::string& room) const;
  size_t BufferedBytesOf(const std::string& room) const;
  // Bytes still waiting in joiners' replays, over all connections.
  size_t PendingReplayBytes() const;
  // The connection of a room's player (0: none, or its seat is held), and
  // whether its seat is held; for tests and diagnostics.
  ConnId ConnectionOf(const std::string& room, int32_t player) const;
  bool IsHeld(const std::string& room, int32_t player) const;
  // What the node keeps for held seats now, in bytes (their records and tokens).
  size_t HeldSeatBytes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace rooms
