/*
 * Turns RoomInfo and PlayerLeaderboardInfo into bytes and back for the room service's custom
 * types. Each writer joins its fields in a fixed order, and its reader splits them by the same
 * sizes, so the two must change together. A reader returns nothing when a fixed field is too short
 * to read. RegisterWireTypes ties each pair to its type code.
 */
#include "session/WireTypes.h"

#include <cstring>

#include "session/MyUtility.h"

namespace doz {

namespace {

Bytes IntBytes(int32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);  // little-endian machines only, as the wire
  return b;
}
Bytes BoolBytes(bool v) { return Bytes{static_cast<uint8_t>(v ? 1 : 0)}; }

// Reading a number from a piece too short for it is refused.
std::optional<int32_t> ToInt(const Bytes& b) {
  if (b.size() < 4) return std::nullopt;
  int32_t v;
  std::memcpy(&v, b.data(), 4);
  return v;
}
std::optional<bool> ToBool(const Bytes& b) {
  if (b.empty()) return std::nullopt;
  return b[0] != 0;
}

}  // namespace

// The fixed part is 8 + 8 + 4 + 4 + 1 = 25 bytes, followed by 4 for each linked id with no count
// written: two ids make 33 bytes.
Bytes SerializeRoomInfo(const RoomInfo& v) {
  Bytes linked(4 * v.LinkedRoomIds.size());
  for (size_t i = 0; i < v.LinkedRoomIds.size(); ++i) std::memcpy(linked.data() + 4 * i, &v.LinkedRoomIds[i], 4);
  return MyUtility::JoinByteArrays({SerializeInt2(v.Location), SerializeInt2(v.Size), IntBytes(v.Type),
                                    IntBytes(v.RoomObjectViewId), BoolBytes(v.IsLiftPart), linked});
}

// The number of linked ids follows from the length: for 33 bytes, 25 are fixed and the remaining 8
// give two ids. The comparison is signed because the size of an empty input, less one, would wrap
// around if unsigned.
std::optional<RoomInfo> DeserializeRoomInfo(std::span<const uint8_t> bytes) {
  auto p = MyUtility::SplitByteArray(bytes, {8, 8, 4, 4, 1});
  size_t s = 0;
  for (const Bytes& piece : p) s += piece.size();
  RoomInfo out;
  // At least two bytes beyond the fixed part hold linked ids; 1 to 3 trailing bytes are ignored.
  if (static_cast<int64_t>(s) < static_cast<int64_t>(bytes.size()) - 1) {
    Bytes rest = MyUtility::Slice(bytes, static_cast<int64_t>(s), static_cast<int64_t>(bytes.size() - s));
    size_t m = rest.size() / 4;
    out.LinkedRoomIds.resize(m);
    for (size_t i = 0; i < m; ++i) std::memcpy(&out.LinkedRoomIds[i], rest.data() + 4 * i, 4);
  }
  auto location = DeserializeInt2(p[0]);
  auto size = DeserializeInt2(p[1]);
  auto type = ToInt(p[2]);
  auto view = ToInt(p[3]);
  auto lift = ToBool(p[4]);
  // One unreadable field refuses the whole value, so no half-filled room gets out.
  if (!location || !size || !type || !view || !lift) return std::nullopt;
  out.Location = *location;
  out.Size = *size;
  out.Type = *type;
  out.RoomObjectViewId = *view;
  out.IsLiftPart = *lift;
  return out;
}

Bytes SerializePlayerLeaderboardInfo(const PlayerLeaderboardInfo& v) {
  return MyUtility::JoinByteArrays({IntBytes(v.PlayerId), IntBytes(v.ItemsSet), IntBytes(v.ZombieKilled),
                                    IntBytes(v.AllyReleased), IntBytes(v.DovedozozHit), IntBytes(v.Score),
                                    BoolBytes(v.IsGetLift)});
}

std::optional<PlayerLeaderboardInfo> DeserializePlayerLeaderboardInfo(std::span<const uint8_t> bytes) {
  auto p = MyUtility::SplitByteArray(bytes, {4, 4, 4, 4, 4, 4, 1});
  auto id = ToInt(p[0]), items = ToInt(p[1]), zombies = ToInt(p[2]), allies = ToInt(p[3]), hits = ToInt(p[4]),
       score = ToInt(p[5]);
  auto lift = ToBool(p[6]);
  if (!id || !items || !zombies || !allies || !hits || !score || !lift) return std::nullopt;
  // Filled by position, so the order here must follow the declaration order of the struct's
  // fields.
  return PlayerLeaderboardInfo{*id, *items, *zombies, *allies, *hits, *score, *lift};
}

void RegisterWireTypes(rooms::CustomTypes& types) {
  RegisterVectorWireTypes(types);
  types.Register<RoomInfo>(kRoomInfoCode, SerializeRoomInfo, DeserializeRoomInfo);
  types.Register<PlayerLeaderboardInfo>(kPlayerLeaderboardInfoCode, SerializePlayerLeaderboardInfo,
                                        DeserializePlayerLeaderboardInfo);
}

}  // namespace doz
