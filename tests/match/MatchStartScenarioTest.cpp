// The match start over the loopback: the handshake, the Dozivaduv choice,
// the master's generation and every client's build of the same maze.
#include <gtest/gtest.h>

#include "match/MatchStart.h"
#include "tests/maze/MatchRig.h"

namespace doz::test {
namespace {

int CountViews(App& app, const std::string& templateName) {
  int n = 0;
  for (auto* view : app.FindObjectsOfType<net::ReplicatedView>())
    if (view->Instantiation().templateName == templateName) ++n;
  return n;
}

TEST(MatchStart, TwoPlayersTheMasterGeneratesOnlyAfterBothAnnouncedTheScene) {
  MatchRig m;
  auto apps = m.Room({0, 0});
  App &a = *apps[0], &b = *apps[1];
  MatchRig::NM(a).MasterStartGame();
  // Only the master runs: it loads the scene and announces itself, and waits.
  MatchRig::TickOnly({&a}, 40);
  ASSERT_NE(MatchRig::Gen(a), nullptr);
  ASSERT_NE(MatchRig::Start(a), nullptr);
  EXPECT_EQ(MatchRig::Start(a)->LoadedPlayersCount(), 1);
  EXPECT_FALSE(MatchRig::Start(a)->IsAllPlayersReady());
  EXPECT_TRUE(MatchRig::Gen(a)->GetRoomObjects().empty());

  int countAtBuild = -1;
  auto sub =
      MatchRig::Gen(a)->MazeReadyEvent.Subscribe([&] { countAtBuild = MatchRig::Start(a)->LoadedPlayersCount(); });
  ASSERT_TRUE(m.AllBuilt(apps)) << LogOf(a) << "---\n" << LogOf(b);
  EXPECT_EQ(countAtBuild, 2);
  EXPECT_EQ(Snapshot(a), Snapshot(b));
  // The master never gets its own maze back, and the other client never generated.
  EXPECT_FALSE(a.Log().Contains("\"RpcBuildMaze\""));
  EXPECT_FALSE(b.Log().Contains("refused")) << LogOf(b);
  for (RoomObject* room : MatchRig::Gen(b)->GetRoomObjects())
    EXPECT_EQ(room->View()->Instantiation().sender, 1) << "room objects come from the master only";
  // All chances 0: the master plays the Dozivaduv, the other player is a human in a start cage.
  App::CurrentScope scope(b);
  EXPECT_EQ(PlayerManager::DovedozozPlayerId(), 1);
  EXPECT_EQ(CountViews(b, "Dovedozoz"), 1);
  EXPECT_EQ(CountViews(b, "Player"), 1);
}

TEST(MatchStart, SixPlayersBuildTheSameMazeAndTheHighestChanceLowestIdPlaysTheDozivaduv) {
  MatchRig m;
  auto apps = m.Room({0, 3, 5, 5, 1, 2});
  MatchRig::NM(*apps[0]).MasterStartGame();
  ASSERT_TRUE(m.AllBuilt(apps));
  m.rig.Tick(3);
  MazeSnapshot master = Snapshot(*apps[0]);
  ASSERT_GE(master.rooms.size(), 12u);
  EXPECT_GT(master.navPolygons, 0);
  EXPECT_GT(master.hallwayPieces, 0u);
  for (App* app : apps) {
    SCOPED_TRACE(app->Name());
    EXPECT_EQ(Snapshot(*app), master);
    App::CurrentScope scope(*app);
    EXPECT_EQ(PlayerManager::DovedozozPlayerId(), 3);
    EXPECT_EQ(CountViews(*app, "Dovedozoz"), 1);
    EXPECT_EQ(CountViews(*app, "Player"), 5);
  }
  // The humans stand in distinct cages of the start room, each marked occupied by its own player.
  App::CurrentScope scope(*apps[1]);
  RoomObject* start = MatchRig::Gen(*apps[1])->StartRoomObject();
  ASSERT_NE(start, nullptr);
  std::vector<PlayerId> prisoners;
  for (int i = 0; i < 6; ++i)
    if (RespawnCage* cage = start->GetCage(i); cage && cage->IsOccupied) prisoners.push_back(cage->PrisonerId());
  std::sort(prisoners.begin(), prisoners.end());
  EXPECT_EQ(prisoners, (std::vector<PlayerId>{1, 2, 4, 5, 6}));
}

TEST(MatchStart, AClientJoiningARoomWhoseMazeExistsBuildsTheSameMazeFromTheBufferedCalls) {
  MatchRig m;
  // A match scene started outside a room finds a room by itself; alone there, it generates at once.
  App& a = m.AddClient("a");
  a.Scenes().LoadScene("Maze");
  ASSERT_TRUE(m.AllBuilt({&a}));
  EXPECT_TRUE(MatchRig::NM(a).InRoom());
  EXPECT_TRUE(MatchRig::NM(a).IsMaster());
  m.rig.Tick(5);
  App& b = m.AddClient("b");
  b.Scenes().LoadScene("Maze");
  ASSERT_TRUE(m.AllBuilt({&a, &b})) << LogOf(b);
  EXPECT_EQ(LoopbackRig::C(b).RoomName(), LoopbackRig::C(a).RoomName());
  m.rig.Tick(3);
  EXPECT_EQ(Snapshot(b), Snapshot(a));
  EXPECT_FALSE(b.Log().Contains("refused")) << LogOf(b);
  // The late joiner came in as a human and took a cage of the start room.
  App::CurrentScope scope(b);
  EXPECT_EQ(CountViews(b, "Player"), 1);
  EXPECT_EQ(CountViews(b, "Dovedozoz"), 1);
}

TEST(MatchStart, TheMasterLeavesDuringTheHandshakeAndTheNextMasterFinishesIt) {
  MatchRig m;
  auto apps = m.Room({0, 0, 0});
  App &a = *apps[0], &b = *apps[1], &c = *apps[2];
  MatchRig::NM(a).MasterStartGame();
  // c is still loading while the master leaves.
  MatchRig::TickOnly({&a, &b}, 20);
  ASSERT_FALSE(MatchRig::Start(a)->IsAllPlayersReady());
  MatchRig::NM(a).LeaveRoom();
  MatchRig::TickOnly({&a, &b}, 10);
  // The leaver's announcement stays counted, so the new master goes on with the two it holds.
  EXPECT_TRUE(MatchRig::NM(b).IsMaster());
  EXPECT_EQ(MatchRig::Start(b)->LoadedPlayersCount(), 2);
  ASSERT_TRUE(m.AllBuilt({&b, &c})) << LogOf(b);
  m.rig.Tick(3);
  EXPECT_EQ(Snapshot(c), Snapshot(b));
  App::CurrentScope scope(c);
  EXPECT_EQ(PlayerManager::DovedozozPlayerId(), 2);
}

TEST(MatchStart, TheMasterLeavesAfterTheChoiceBeforeTheMazeAndTheNextMasterRepeatsTheHandshake) {
  MatchRig m;
  auto apps = m.Room({0, 4, 0});
  App &a = *apps[0], &b = *apps[1], &c = *apps[2];
  MatchRig::NM(a).MasterStartGame();
  // Everybody loads; the master stops right after it sent its choice.
  ASSERT_TRUE(m.rig.TickUntil([&] { return MatchRig::Start(a) && MatchRig::Start(a)->IsAllPlayersReady(); }));
  MatchRig::NM(a).LeaveRoom();
  ASSERT_TRUE(m.AllBuilt({&b, &c})) << LogOf(b);
  EXPECT_TRUE(MatchRig::NM(b).IsMaster());
  m.rig.Tick(3);
  EXPECT_EQ(Snapshot(c), Snapshot(b));
  // The old master built nothing: it was no longer in the room when its choice came back.
  EXPECT_TRUE(!MatchRig::Gen(a) || !MatchRig::Gen(a)->IsMazeBuilt());
  App::CurrentScope scope(c);
  EXPECT_EQ(PlayerManager::DovedozozPlayerId(), 2);
  EXPECT_EQ(CountViews(c, "Dovedozoz"), 1);
  EXPECT_EQ(CountViews(c, "Player"), 1);
}

TEST(MatchStart, ANonMastersMazeCallIsRefusedByTheMasterAndByEveryoneElse) {
  MatchRig m;
  auto apps = m.Room({0, 0, 0});
  App &a = *apps[0], &b = *apps[1], &c = *apps[2];
  MatchRig::NM(a).MasterStartGame();
  ASSERT_TRUE(m.AllBuilt(apps));
  MazeSnapshot before = Snapshot(a);
  auto* view = LoopbackRig::S(b).FindView(MatchRig::Gen(b)->GetComponent<net::ReplicatedView>()->Id());
  view->RPC("RpcBuildMaze", rooms::Target::Others, std::vector<int32_t>(4, 0), std::vector<RoomInfo>{});
  m.rig.Tick(3);
  for (App* app : {&a, &c}) {
    EXPECT_EQ(app->Log().Count("RPC \"RpcBuildMaze\" on view"), 1u);
    EXPECT_TRUE(app->Log().Contains("from player 2 refused: only the master sends it"));
  }
  EXPECT_EQ(Snapshot(a), before);
  EXPECT_EQ(Snapshot(c), before);
}

TEST(MatchStart, APlayerWalkingFromRoomToRoomMovesOneFromTheFirstCountToTheSecondOnEveryClient) {
  MatchRig m;
  auto apps = m.Room({5, 0});  // the master plays the Dozivaduv; b is the one human
  App &a = *apps[0], &b = *apps[1];
  MatchRig::NM(a).MasterStartGame();
  ASSERT_TRUE(m.AllBuilt(apps));
  RoomObject* startOnA = MatchRig::Gen(a)->StartRoomObject();
  // The human stands in a start cage: the master counts him there, and b hears it.
  ASSERT_TRUE(m.rig.TickUntil([&] { return startOnA->PlayersCount == 1; })) << LogOf(a);
  RoomObject* startOnB = MatchRig::Gen(b)->StartRoomObject();
  ASSERT_TRUE(m.rig.TickUntil([&] { return startOnB->PlayersCount == 1; }));
  // b walks with the joystick to the middle of a room linked to the start room.
  Room* start = nullptr;
  for (Room& r : const_cast<std::vector<Room>&>(MatchRig::Gen(b)->Rooms()))
    if (r.Type == RoomType::Start) start = &r;
  ASSERT_TRUE(start && !start->LinkedRooms.empty());
  RoomObject* targetOnB = start->LinkedRooms[0]->RoomObj.Get();
  RoomObject* targetOnA = MatchRig::Gen(a)->GetRoom(targetOnB->ViewId());
  GameObject* walker = nullptr;
  for (auto* view : b.FindObjectsOfType<net::ReplicatedView>())
    if (view->Instantiation().templateName == "Player") walker = &view->gameObject();
  ASSERT_NE(walker, nullptr);
  Vec3 goal = targetOnB->WorldCenter();
  bool arrived = m.rig.TickUntil(
      [&] {
        Vec3 d = goal - walker->transform().position();
        d.y = 0;
        float distance = glm::length(d);
        Input::Of(b).Touch().SetJoystick(distance > 0.3f ? glm::vec2(d.x, d.z) / distance : glm::vec2(0));
        return distance <= 0.3f;
      },
      2000);
  ASSERT_TRUE(arrived);
  Input::Of(b).Touch().SetJoystick(glm::vec2(0));
  ASSERT_TRUE(m.rig.TickUntil([&] { return targetOnA->PlayersCount == 1 && targetOnB->PlayersCount == 1; }));
  EXPECT_EQ(startOnA->PlayersCount, 0);
  EXPECT_EQ(startOnB->PlayersCount, 0);
  EXPECT_TRUE(targetOnB->IsVisited);
  EXPECT_FALSE(targetOnA->IsVisited);  // visiting is each client's own
}

}  // namespace
}  // namespace doz::test
