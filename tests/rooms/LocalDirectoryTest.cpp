// The shards' directory: names unique across them, each shard's view of the
// others as a node's view of other nodes, hidden rooms found by name only.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "rooms/LocalDirectory.h"

namespace rooms {
namespace {

struct TwoShards : ::testing::Test {
  LocalDirectory hub{"eu", 0};
  std::unique_ptr<Directory> a = hub.AddShard("shard.0");
  std::unique_ptr<Directory> b = hub.AddShard("shard.1");
  void SetUp() override {
    hub.Advertise("shard.0", "127.0.0.1:7000");
    hub.Advertise("shard.1", "127.0.0.1:7001");
  }
  DirectoryRoom Room(const std::string& name, bool visible = true) {
    DirectoryRoom r;
    r.name = name;
    r.players = 1;
    r.maxPlayers = 6;
    r.isVisible = visible;
    r.properties = {{"map", Value("crypt")}};
    return r;
  }
  ClaimResult ClaimOn(Directory& d, const std::string& name) {
    std::optional<ClaimResult> got;
    d.Claim(Room(name), [&](ClaimResult r) { got = r; });
    EXPECT_FALSE(got) << "answered before the poll";
    d.Poll();
    return got.value_or(ClaimResult::Unavailable);
  }
  std::optional<DirectoryRoom> FindOn(Directory& d, const std::string& name) {
    std::optional<DirectoryRoom> got;
    bool answered = false;
    d.Find(name, [&](std::optional<DirectoryRoom> r) {
      got = std::move(r);
      answered = true;
    });
    d.Poll();
    EXPECT_TRUE(answered);
    return got;
  }
};

TEST_F(TwoShards, ANameIsOneShardsUntilItsRoomIsDroppedOrItsShardGoes) {
  EXPECT_EQ(ClaimOn(*a, "crypt-game"), ClaimResult::Granted);
  EXPECT_EQ(ClaimOn(*b, "crypt-game"), ClaimResult::Taken);
  // Claiming again what it holds is the holder's own business.
  EXPECT_EQ(ClaimOn(*a, "crypt-game"), ClaimResult::Granted);
  // A put of another shard's name does not take it over.
  b->PutRoom(Room("crypt-game"));
  auto found = FindOn(*b, "crypt-game");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->node, "shard.0");
  EXPECT_EQ(found->address, "127.0.0.1:7000");
  // Nobody drops another's room.
  b->DropRoom("crypt-game");
  EXPECT_EQ(ClaimOn(*b, "crypt-game"), ClaimResult::Taken);
  a->DropRoom("crypt-game");
  EXPECT_EQ(ClaimOn(*b, "crypt-game"), ClaimResult::Granted);
  // A shard that goes takes its names with it.
  b.reset();
  EXPECT_EQ(ClaimOn(*a, "crypt-game"), ClaimResult::Granted);
}

TEST_F(TwoShards, EachShardSeesTheOthersRoomsAndLoadsNotItsOwnAndHiddenRoomsOnlyByName) {
  ASSERT_EQ(ClaimOn(*a, "crypt-game"), ClaimResult::Granted);
  a->PutRoom(Room("QxWvKrPm", false));
  a->PutNode(DirectoryNode{.name = "ignored", .rooms = 2, .maxRooms = 10, .players = 2, .connections = 5});
  EXPECT_TRUE(b->Poll());
  ASSERT_EQ(b->OtherRooms().size(), 2u);
  size_t listed = 0;
  for (const DirectoryRoom& r : b->OtherRooms()) {
    EXPECT_EQ(r.node, "shard.0");
    if (r.isVisible) {
      EXPECT_EQ(r.name, "crypt-game");
      ++listed;
    } else {
      EXPECT_TRUE(r.name.empty()) << "a hidden room's key is never listed";
      EXPECT_TRUE(r.properties.empty());
    }
  }
  EXPECT_EQ(listed, 1u);
  ASSERT_EQ(b->OtherNodes().size(), 1u);
  EXPECT_EQ(b->OtherNodes()[0].name, "shard.0");  // its own name, whatever was put
  EXPECT_EQ(b->OtherNodes()[0].address, "127.0.0.1:7000");
  EXPECT_EQ(b->OtherNodes()[0].Load(), 5u);
  ASSERT_NE(b->Self(), nullptr);
  EXPECT_EQ(b->Self()->name, "shard.1");
  EXPECT_TRUE(FindOn(*b, "QxWvKrPm"));
  // Its own rooms are never another's.
  EXPECT_FALSE(FindOn(*a, "QxWvKrPm"));
  a->Poll();
  EXPECT_TRUE(a->OtherRooms().empty());
  // Nothing changed: the view stays, and the poll says so.
  EXPECT_FALSE(b->Poll());
  EXPECT_EQ(b->Stats().otherRooms, 1u);
  EXPECT_EQ(b->Stats().otherNodes, 1u);
  EXPECT_TRUE(b->Reachable());
}

TEST(LocalDirectory, AShardWithoutAnAddressYetIsNotOfferedToTheOthers) {
  LocalDirectory hub{"eu", 0};
  auto a = hub.AddShard("shard.0");
  auto b = hub.AddShard("shard.1");
  b->PutRoom(DirectoryRoom{.name = "early"});
  a->Poll();
  EXPECT_TRUE(a->OtherNodes().empty());
  EXPECT_TRUE(a->OtherRooms().empty());
  hub.Advertise("shard.1", "127.0.0.1:7001");
  EXPECT_TRUE(a->Poll());
  ASSERT_EQ(a->OtherRooms().size(), 1u);
  EXPECT_EQ(a->OtherRooms()[0].address, "127.0.0.1:7001");
}

}  // namespace
}  // namespace rooms
