// The match start over the loopback: the handshake, the Dozivaduv choice,
// the master's generation and every client's build of the same maze.
#include <gtest/gtest.h>

#include "MatchRig.h"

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
  EXPECT_EQ(MatchRig::Gen(a)->LoadedPlayersCount(), 1);
  EXPECT_FALSE(MatchRig::Gen(a)->IsAllPlayersReady());
  EXPECT_TRUE(MatchRig::Gen(a)->GetRoomObjects().empty());

  int countAtBuild = -1;
  auto sub = MatchRig::Gen(a)->MazeReadyEvent.Subscribe([&] { countAtBuild = MatchRig::Gen(a)->LoadedPlayersCount(); });
  ASSERT_TRUE(m.AllBuilt(apps)) << LogOf(a) << "---\n" << LogOf(b);
  EXPECT_EQ(countAtBuild, 2);
  EXPECT_EQ(Snapshot(a), Snapshot(b));
  // The master never gets its own maze back, and the other client never generated.
  EXPECT_FALSE(a.Log().Contains("\"RpcBuildMaze\""));
  EXPECT_FALSE(b.Log().Contains("refused"));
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
    SCOPED_TRACE(app->name());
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

}  // namespace
}  // namespace doz::test
