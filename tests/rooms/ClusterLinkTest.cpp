// A node's cluster part on its own, over a directory held in memory.
#include <gtest/gtest.h>

#include "rooms/ClusterLink.h"

namespace rooms {
namespace {

// Keeps the directory in plain vectors: a test fills `others` with the nodes the link can see, and
// `puts` records each PutNode in order. Claim and Find call `done` before they return, so no test
// has to poll or wait for an answer.
struct MemoryDirectory : Directory {
  std::string name = "a", region = "eu";
  std::vector<DirectoryNode> others, puts;
  std::vector<DirectoryRoom> rooms;
  DirectoryNode self{"a", "127.0.0.1:1", "eu", 0, 100, 0, 0};
  const std::string& NodeName() const override { return name; }
  const std::string& Region() const override { return region; }
  void PutNode(const DirectoryNode& n) override { puts.push_back(n); }
  void PutRoom(const DirectoryRoom&) override {}
  void DropRoom(const std::string&) override {}
  void Claim(const DirectoryRoom&, std::function<void(ClaimResult)> done) override { done(ClaimResult::Granted); }
  void Find(const std::string&, std::function<void(std::optional<DirectoryRoom>)> done) override { done(std::nullopt); }
  bool Poll() override { return false; }
  bool Reachable() const override { return true; }
  std::vector<DirectoryConflict> TakeConflicts() override { return {}; }
  const std::vector<DirectoryRoom>& OtherRooms() const override { return rooms; }
  const std::vector<DirectoryNode>& OtherNodes() const override { return others; }
  const DirectoryNode* Self() const override { return &self; }
  DirectoryStats Stats() const override { return {}; }
};

TEST(ClusterLink, TicketsAreTakenOnceByTheirClientAndANodeAloneTakesNone) {
  // With a null directory the link is inactive: Issue gives no ticket and Take names the cause.
  ClusterLink alone(nullptr, "", 10, "eu");
  EXPECT_FALSE(alone.Active());
  EXPECT_FALSE(alone.Issue(Kind::JoinRoom, "b", "r", Bytes(16, 1), 100));
  EXPECT_EQ(alone.Take(Bytes(10, 0), Kind::JoinRoom, "r", Bytes(16, 1), 100).Error(), "this node serves alone");

  MemoryDirectory dirA, dirB;
  dirB.name = "b";
  // Both links share one secret, and b's directory carries the node name the ticket is issued for.
  ClusterLink a(&dirA, "shared secret", 10, "eu"), b(&dirB, "shared secret", 10, "eu");
  const Bytes key(16, 7);
  auto ticket = a.Issue(Kind::JoinRoom, "b", "r", key, 100);
  ASSERT_TRUE(ticket);
  EXPECT_EQ(a.Counts().redirectsJoin, 1u);
  EXPECT_FALSE(b.Take(*ticket, Kind::JoinRoom, "r", {}, 101));  // no key shown
  EXPECT_FALSE(b.Take(*ticket, Kind::JoinRoom, "r", Bytes(16, 8), 101));
  // The two refusals above did not use the ticket up; a successful take does.
  EXPECT_TRUE(b.Take(*ticket, Kind::JoinRoom, "r", key, 101));
  EXPECT_FALSE(b.Take(*ticket, Kind::JoinRoom, "r", key, 101));  // once
  EXPECT_EQ(b.Counts().ticketsTaken, 1u);
  // The missing key, the wrong key and the second use make three.
  EXPECT_EQ(b.Counts().ticketsRefused, 3u);
}

TEST(ClusterLink, ACreateGoesToTheLeastLoadedNodeOfTheRegionOnlyPastTheMargin) {
  MemoryDirectory dir;
  dir.self.connections = 30;
  // The last number is the load that is compared. "far" has the lowest, 0, but lies in another
  // region, so C with 10 is the least loaded candidate.
  dir.others = {{"far", "", "us", 0, 100, 0, 0}, {"b", "", "eu", 0, 100, 0, 20}, {"c", "", "eu", 0, 100, 0, 10}};
  ClusterLink link(&dir, "s", 10, "eu");
  // The gap is 30 - 10 = 20, short of 25. A call that returns null must not count seats on C, or
  // the later picks would come out differently.
  EXPECT_EQ(link.BalanceTarget(false, 25, 6), nullptr);  // 30 is not 25 more than 10
  const DirectoryNode* to = link.BalanceTarget(false, 12, 6);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(to->name, "c");
  // C counts each create sent to it as six seats until its published load moves: 16, then 22 > B's 20.
  ASSERT_NE(link.BalanceTarget(false, 2, 6), nullptr);
  EXPECT_EQ(link.BalanceTarget(false, 2, 6)->name, "b");
  // "far" still has room for a game, but its region keeps it from being offered.
  dir.others[1].rooms = dir.others[2].rooms = 100;  // both full
  EXPECT_EQ(link.BalanceTarget(true, 12, 6), nullptr);
}

TEST(ClusterLink, TheNodesLoadIsPublishedAtMostFourTimesASecondAndOnlyWhenItMoved) {
  MemoryDirectory dir;
  ClusterLink link(&dir, "s", 10, "eu");
  link.PutNode(1, 100, 2, 3, 10.0);
  // 0.1 s after the first put is under the quarter second, so this load is dropped and has to be
  // passed again at 10.8.
  link.PutNode(1, 100, 5, 3, 10.1);  // too soon
  link.PutNode(1, 100, 2, 3, 10.5);  // unchanged
  link.PutNode(1, 100, 5, 3, 10.8);
  ASSERT_EQ(dir.puts.size(), 2u);
  EXPECT_EQ(dir.puts[1].players, 5u);
  // PutNode is given no region; the link fills it in.
  EXPECT_EQ(dir.puts[1].region, "eu");
}

}  // namespace
}  // namespace rooms
