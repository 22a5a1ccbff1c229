#pragma once
// The game's own wire types, each registered with the room service under a
// one-byte code with a writer and a reader. Little-endian, no headers: the
// service frames each value. Vec3 and Int2 come from engine/net.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/Types.h"
#include "engine/net/VectorWireTypes.h"
#include "rooms/Value.h"
#include "session/NetPlayer.h"

namespace doz {

constexpr uint8_t kRoomInfoCode = 'R';
constexpr uint8_t kPlayerLeaderboardInfoCode = 'L';

// One room of the maze as the master sends it.
struct RoomInfo {
  Int2 Location{0};
  Int2 Size{0};
  int32_t Type = 0;  // 0 Common, 1 Respawn, 2 Start
  int32_t RoomObjectViewId = 0;
  bool IsLiftPart = false;
  std::vector<int32_t> LinkedRoomIds;
  bool operator==(const RoomInfo&) const = default;
};

// One player's final score line.
struct PlayerLeaderboardInfo {
  int32_t PlayerId = 0;
  int32_t ItemsSet = 0;
  int32_t ZombieKilled = 0;
  int32_t AllyReleased = 0;
  int32_t DovedozozHit = 0;
  int32_t Score = 0;
  bool IsGetLift = false;
  bool operator==(const PlayerLeaderboardInfo&) const = default;
};

// A local record of the in-match player list; never sent.
struct PlayerListInfo {
  NetPlayer PlayerLink;
  int32_t Score = 0;
};

using Bytes = std::vector<uint8_t>;

Bytes SerializeRoomInfo(const RoomInfo& v);
std::optional<RoomInfo> DeserializeRoomInfo(std::span<const uint8_t> bytes);
Bytes SerializePlayerLeaderboardInfo(const PlayerLeaderboardInfo& v);
std::optional<PlayerLeaderboardInfo> DeserializePlayerLeaderboardInfo(std::span<const uint8_t> bytes);

// Registers the four types; codes already taken stay as they are.
void RegisterWireTypes(rooms::CustomTypes& types);

}  // namespace doz
