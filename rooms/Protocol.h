#pragma once
// The one protocol of the room service. Every message is [kind byte][fields];
// a client opens with Hello carrying the protocol version, and the server
// answers Welcome or Refused. Server-to-client messages carry the sender id
// the server stamped; a client never writes it.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/Result.h"
#include "rooms/Codec.h"
#include "rooms/Limits.h"
#include "rooms/Value.h"

namespace rooms {

// 4: held seats and rejoin tokens (Rejoin, RejoinToken, PlayerReconnecting,
// PlayerReturned, RejoinFailed; a player record carries `reconnecting`).
constexpr uint16_t kProtocolVersion = 4;

// Each player creates view ids in its own block: [id * kViewIdsPerPlayer, (id+1) * kViewIdsPerPlayer).
// Player ids are never reused in a room, so ids never collide, also after a
// master switch. Block 0 is the scene's fixed ids, controlled by the master.
constexpr int32_t kViewIdsPerPlayer = 100000;
constexpr int32_t kMaxPlayerId = INT32_MAX / kViewIdsPerPlayer - 1;

// Operations (client -> server) and notices (server -> client) share one numbering.
enum class Kind : uint8_t {
  // operations
  Hello = 1,
  JoinLobby = 2,
  LeaveLobby = 3,
  CreateRoom = 4,
  JoinRoom = 5,
  JoinRandom = 6,
  LeaveRoom = 7,
  SetRoomFlags = 8,
  SetProperties = 9,
  SetNickname = 10,
  Instantiate = 11,
  Destroy = 12,
  Rpc = 13,
  State = 14,
  LoadScene = 15,
  Bye = 16,
  Voice = 17,  // push-to-talk audio frames, relayed to the others in the room
  // Back to a held seat: the room, the player id and the rejoin token the node handed.
  Rejoin = 18,
  // notices
  Welcome = 64,
  Refused = 65,
  LobbyEntered = 66,
  LobbyLeft = 67,
  RoomList = 68,
  RoomCreated = 69,
  RoomJoined = 70,
  JoinFailed = 71,
  RandomJoinFailed = 72,
  CreateFailed = 73,
  RoomLeft = 74,
  PlayerEntered = 75,
  PlayerLeft = 76,
  MasterChanged = 77,
  PlayerProperties = 78,
  RoomFlags = 79,
  ErrorInfo = 80,
  // The room lives on another node: its address and a ticket for the operation there.
  Redirect = 81,
  // The token that takes this player back to its seat after a drop (room, player id, token).
  RejoinToken = 82,
  // Another player's seat is held after a drop / the same player is back.
  PlayerReconnecting = 83,
  PlayerReturned = 84,
  // A rejoin refused (its reason in `text`): the seat is gone or the token does not hold.
  RejoinFailed = 85,
};

enum class Target : uint8_t {
  All = 0,
  Others = 1,
  Master = 2,
  AllBuffered = 3,
  OthersBuffered = 4,
  AllViaServer = 5,
  Player = 6
};
constexpr uint8_t kTargetCount = 7;

enum class Channel : uint8_t { Reliable = 0, Unreliable = 1 };

// Error codes of refused room operations (16-bit on the wire).
enum ErrorCode : int16_t {
  kInvalidOperation = -2,
  kGameIdAlreadyExists = 32766,
  kGameFull = 32765,
  kGameClosed = 32764,
  kServerFull = 32762,
  kNoRandomMatchFound = 32760,
  kGameDoesNotExist = 32758,
};

struct RoomOptions {
  uint8_t maxPlayers = 6;
  bool isVisible = true;
  bool isOpen = true;
  bool cleanupCacheOnLeave = true;
  bool broadcastPropsChangeToAll = true;
};

struct PlayerRecord {
  int32_t id = -1;
  std::string nickname;
  PropertyTable properties;
  // The player dropped without leaving and its seat is held for its return.
  bool reconnecting = false;
};

struct RoomListing {
  std::string name;
  int32_t playerCount = 0;
  int32_t maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  bool removedFromList = false;
  // The room's lobby-visible properties, set by its creator.
  PropertyTable properties;
  bool operator==(const RoomListing&) const = default;
};

// One flat message: each kind uses the fields its encoder names.
struct Message {
  Kind kind = Kind::Hello;
  int32_t sender = 0;  // stamped by the server; 0 = the server itself
  int32_t viewId = 0;
  int32_t playerId = 0;  // target player, subject player, local id
  int32_t masterId = 0;
  // An error code; the protocol version (Hello, Welcome, Refused); the
  // operation to repeat (Redirect); the capacity a random join asks for (0: any).
  int16_t code = 0;
  Target target = Target::All;
  bool flag = false;  // room-owned creation; which flags SetRoomFlags sets
  // Room, method, template, scene, app id (Hello), node name (Welcome; empty
  // for a node that serves alone), the room a random join was sent to (JoinRandom).
  std::string name;
  // The nickname (joins, creation, SetNickname, PlayerProperties), the reason
  // of a refusal or ErrorInfo, the region (Hello, Welcome), the room's
  // current scene (RoomJoined) or the node's HOST:PORT (Redirect).
  std::string text;
  std::array<float, 3> position{};
  std::array<float, 4> rotation{1, 0, 0, 0};  // w, x, y, z
  std::vector<Value> args;
  // A state or voice packet, the client's key (Hello), a redirect ticket
  // (Redirect, and the room operation that follows one) or a rejoin token
  // (RejoinToken, Rejoin).
  Bytes payload;
  PropertyTable properties;
  // The room's lobby-visible properties (CreateRoom, RoomJoined), or what a
  // random join asks of them (JoinRandom: every entry equal).
  PropertyTable roomProperties;
  RoomOptions options;
  std::vector<PlayerRecord> players;
  std::vector<RoomListing> rooms;
};

// Flag bits of SetRoomFlags: which of isOpen / isVisible the message sets.
constexpr int32_t kSetOpen = 1;
constexpr int32_t kSetVisible = 2;

const char* KindName(Kind kind);
bool IsKnownKind(uint8_t kind);

void Encode(const Message& m, Bytes& out);
Bytes Encode(const Message& m);
// Fills `out` (reusing its storage: the hot path allocates nothing once warm);
// a failure names the malformed field or the broken bound, and `out` is then
// unspecified. Trailing bytes are malformed.
doz::Result<void> Decode(std::span<const uint8_t> in, const Limits& limits, Message& out);

}  // namespace rooms
