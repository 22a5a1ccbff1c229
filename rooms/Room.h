#pragma once
// One room of a node: its players (ids never reused, one master), its
// replicated views and who controls them, the cache a late joiner is replayed
// (creations and buffered calls, in the order the room saw them, bounded in
// bytes), and the seats held for players whose connection dropped without a
// leave. It decides and remembers; the server core sends what it decides.
//
// A held seat keeps the player's id, views, properties and place in the
// roster; the master role moves away from it at once. What it missed is not
// queued for it: on its return it is given the creations, destroys and
// buffered calls the room saw since the node last heard from it (read back
// from the cache and a bounded log of the latest destroys), and the others
// then send fresh states. What a held seat costs is its record and its token.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "rooms/Protocol.h"
#include "rooms/Transport.h"

namespace rooms {

struct RoomBounds {
  size_t maxBufferedBytes = 4 * 1024 * 1024;
  size_t maxBufferedCalls = 4096;
  size_t maxObjects = 4096;
  // The latest destroys, remembered for seats that drop; a seat that missed
  // more than these cannot be resumed (it goes as a leaver does).
  size_t maxDestroysRemembered = 1024;
};

struct RoomPlayer {
  int32_t id = 0;
  ConnId conn = 0;  // 0 while the seat is held
  std::string nickname;
  PropertyTable properties;
  size_t bytes = 0;  // the encoded record, counted against the room's bound
  // The token that takes the player back to this seat, the client key it is
  // bound to, and the one it replaced (to tell a replayed token in the log).
  Bytes token, tokenKey, spentToken;
  // While held: until when, and the room's event count when the node last heard from it.
  bool held = false;
  double heldUntil = 0;
  uint64_t heardSeq = 0;
  PlayerRecord Record() const { return {id, nickname, properties, held}; }
};

// Why a rejoin token does not take a seat.
enum class SeatRefusal { None, NoSeat, Spent, WrongToken, WrongKey, Missed };
const char* SeatRefusalText(SeatRefusal why);

class Room {
 public:
  struct CachedEvent {
    int32_t sender;
    int32_t viewId;
    bool isCreation;
    bool roomOwned;
    SharedBytes bytes;
    uint64_t seq;
  };
  // What a player's going changed: the views that went with it (the others
  // are told of each), whether the master moved, whether the room is now empty.
  struct Departure {
    std::vector<int32_t> destroyed;
    bool masterMoved = false;
    bool empty = false;
  };
  // What a returning seat is sent after the room's snapshot: destroys (by
  // view id) and cached events, merged in the order the room saw them.
  struct Missed {
    std::vector<std::pair<uint64_t, int32_t>> destroys;  // (seq, view id), in order
    std::vector<const CachedEvent*> events;              // in order
  };

  Room(std::string name, RoomOptions options, RoomBounds bounds);

  // --- what the lobby and the directory show ---
  std::string name;
  std::string creatorAddress;
  RoomOptions options;
  PropertyTable properties;  // lobby-visible
  std::string scene;
  uint64_t order = 0;
  uint64_t createdMs = 0;
  bool listed = false;

  // --- players ---
  const std::vector<RoomPlayer>& Players() const { return _players; }  // ascending ids
  RoomPlayer* Find(int32_t id);
  const RoomPlayer* Find(int32_t id) const;
  size_t PlayerCount() const { return _players.size(); }
  size_t HeldCount() const;
  int32_t MasterId() const { return _masterId; }
  int32_t NextPlayerId() const { return _nextPlayerId; }
  size_t PlayerBytes() const { return _playerBytes; }
  // A new player with the next id; the first is the master.
  RoomPlayer& Add(ConnId conn, std::string nickname, PropertyTable properties, size_t bytes);
  // New nickname and properties of a player (their encoded size already checked).
  void SetRecord(RoomPlayer& p, std::string nickname, PropertyTable properties, size_t bytes);
  // The player goes: its views and events as the room's options say.
  Departure Remove(int32_t id);
  // True when the master moved to another player.
  bool SetMasterAfter(int32_t leaving);

  // --- held seats ---
  // Holds the seat of a player whose connection dropped; true when the master moved away from it.
  bool Hold(int32_t id, double until, uint64_t heardSeq);
  // The held seats whose time is over, at `now`.
  std::vector<int32_t> Expired(double now) const;
  // The token that takes `id` back must be `token`, shown with `key`.
  void SetToken(int32_t id, Bytes token, Bytes key);
  SeatRefusal CheckToken(int32_t id, std::span<const uint8_t> token, std::span<const uint8_t> key) const;
  // The seat is taken by `conn` again; `missed` (when asked) is what the
  // player did not see since the node last heard from it. True when the
  // returner became the master (nobody connected held the role).
  bool Resume(int32_t id, ConnId conn, Missed* missed);
  // What the node keeps for one held seat (its record and token), in bytes.
  size_t HeldSeatBytes(int32_t id) const;

  // --- views and the cache ---
  bool HasView(int32_t viewId) const { return _views.count(viewId) != 0; }
  size_t ViewCount() const { return _views.size(); }
  // Whether `player` may destroy or stream `viewId`: its owner, or the master for the room's.
  bool Controls(int32_t player, int32_t viewId) const;
  bool CacheHas(size_t bytes) const { return _cacheBytes + bytes <= _bounds.maxBufferedBytes; }
  bool CallsFull() const { return _bufferedCalls >= _bounds.maxBufferedCalls; }
  bool ObjectsFull() const { return _views.size() >= _bounds.maxObjects; }
  void AddCreation(int32_t sender, int32_t viewId, int32_t owner, bool roomOwned, SharedBytes bytes);
  void AddBufferedCall(int32_t sender, int32_t viewId, SharedBytes bytes);
  void RemoveView(int32_t viewId);
  const std::vector<CachedEvent>& Cache() const { return _cache; }
  size_t BufferedCalls() const { return _bufferedCalls; }
  size_t CacheBytes() const { return _cacheBytes; }
  // The count of events the room has seen (creations, buffered calls, destroys).
  uint64_t Seq() const { return _seq; }

 private:
  struct View {
    int32_t owner;  // 0: the room
  };
  void RecountCache();
  void ForgetDestroys();
  RoomBounds _bounds;
  std::vector<RoomPlayer> _players;
  int32_t _masterId = 0;
  int32_t _nextPlayerId = 1;
  size_t _playerBytes = 0;
  std::unordered_map<int32_t, View> _views;
  std::vector<CachedEvent> _cache;
  size_t _bufferedCalls = 0;
  size_t _cacheBytes = 0;
  uint64_t _seq = 0;
  // The latest destroys: (seq, view id); complete after `_destroysFrom`.
  std::deque<std::pair<uint64_t, int32_t>> _destroys;
  uint64_t _destroysFrom = 0;
};

}  // namespace rooms
