/*
 * Fixes the byte layout of vectors, room records and leaderboard rows, then checks reading it
 * back. Numbers are written as little-endian 32-bit fields and flags as one byte. A reader gives
 * no value when the fixed part is short and ignores surplus bytes, except that RoomInfo turns
 * whole trailing ints into linked ids.
 */
#include <gtest/gtest.h>

#include "session/WireTypes.h"

namespace doz {
namespace {

TEST(WireTypes, ExampleValuesHaveTheirExactBytes) {
  // 1.0 is 0x3F800000 and -2.5 is 0xC0200000, each stored lowest byte first.
  EXPECT_EQ(SerializeVec3(Vec3(1.0f, -2.5f, 0.0f)),
            (Bytes{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(SerializeInt2(Int2(-1, 7)), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00}));
  RoomInfo info{{1, 2}, {3, 4}, 2, 9, true, {}};
  Bytes b = SerializeRoomInfo(info);
  // Six 4-byte ints and one flag byte make 25; the fifth int starts at 16, the sixth at 20, and
  // the flag sits at 24.
  ASSERT_EQ(b.size(), 25u);
  EXPECT_EQ(b[24], 1);
  EXPECT_EQ(b[16], 2);
  EXPECT_EQ(b[20], 9);
  EXPECT_EQ(SerializePlayerLeaderboardInfo({1, 2, 3, 4, 5, 6, true}).size(), 25u);
}

TEST(WireTypes, RoomInfoReadsLinkedIdsOnlyFromWholeTrailingInts) {
  Bytes fixed = SerializeRoomInfo(RoomInfo{{5, 6}, {7, 8}, 1, 42, false, {}});
  struct Case {
    size_t extra;
    std::vector<int32_t> linked;
  } cases[] = {{0, {}}, {1, {}}, {2, {}}, {3, {}}, {4, {0x04030201}}, {7, {0x04030201}}, {8, {0x04030201, 0x08070605}}};
  for (auto& c : cases) {
    Bytes b = fixed;
    // The added bytes count up from 1, so four give 0x04030201; with seven, the last three form no
    // whole int and are dropped.
    for (size_t i = 0; i < c.extra; ++i) b.push_back(static_cast<uint8_t>(i + 1));
    auto r = DeserializeRoomInfo(b);
    ASSERT_TRUE(r) << b.size() << " bytes";
    EXPECT_EQ(r->LinkedRoomIds, c.linked) << b.size() << " bytes";
    EXPECT_EQ(r->RoomObjectViewId, 42);
  }
  Bytes lift = fixed;
  lift[24] = 2;  // any non-zero byte is true
  EXPECT_TRUE(DeserializeRoomInfo(lift)->IsLiftPart);
  EXPECT_FALSE(DeserializeRoomInfo(Bytes(fixed.begin(), fixed.begin() + 24)));
  EXPECT_FALSE(DeserializeRoomInfo(Bytes{}));
}

TEST(WireTypes, ShortValuesFailAndExtraBytesAreIgnored) {
  Bytes lb = SerializePlayerLeaderboardInfo({1, 2, 3, 4, 5, 6, true});
  EXPECT_FALSE(DeserializePlayerLeaderboardInfo(Bytes(lb.begin(), lb.begin() + 24)));
  lb.push_back(9);
  EXPECT_EQ(DeserializePlayerLeaderboardInfo(lb), (PlayerLeaderboardInfo{1, 2, 3, 4, 5, 6, true}));
  EXPECT_FALSE(DeserializeVec3(Bytes(11)));
  EXPECT_FALSE(DeserializeInt2(Bytes(7)));
  EXPECT_EQ(DeserializeInt2(Bytes{1, 0, 0, 0, 2, 0, 0, 0, 99}), Int2(1, 2));
}

TEST(WireTypes, EveryTypeRoundTrips) {
  EXPECT_EQ(DeserializeVec3(SerializeVec3(Vec3(1e-7f, -3e8f, 0.5f))), Vec3(1e-7f, -3e8f, 0.5f));
  EXPECT_EQ(DeserializeInt2(SerializeInt2(Int2(INT32_MIN, INT32_MAX))), Int2(INT32_MIN, INT32_MAX));
  // Three linked ids exercise the variable tail, and -5 shows that their sign survives.
  RoomInfo info{{-3, 4}, {10, 12}, 1, 200005, true, {100001, 100002, -5}};
  EXPECT_EQ(DeserializeRoomInfo(SerializeRoomInfo(info)), info);
  PlayerLeaderboardInfo lb{7, 3, 12, 1, 4, 950, false};
  EXPECT_EQ(DeserializePlayerLeaderboardInfo(SerializePlayerLeaderboardInfo(lb)), lb);
  rooms::CustomTypes types;
  RegisterWireTypes(types);
  for (uint8_t code : {kVec3Code, kInt2Code, kRoomInfoCode, kPlayerLeaderboardInfoCode})
    EXPECT_TRUE(types.IsRegistered(code));
  EXPECT_EQ(types.Read<RoomInfo>(types.Make(info)), info);
  EXPECT_FALSE(types.Read<Vec3>(types.Make(info)));  // another code
}

}  // namespace
}  // namespace doz
