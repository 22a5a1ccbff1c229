// Whole matches in a real built maze: the humans fetch the lift parts through
// the hallways and doors, set them, gather in the cabin and escape; every
// client must end the match the same way.
#include "tests/session/MazeMatchRig.h"

namespace doz::test {
namespace {

std::string Log(App& app) {
  std::string out;
  for (const auto& line : app.Log().Captured()) out += line.text + "\n";
  return out;
}

TEST(MatchEscape, FourPlayersFetchEveryPartThroughTheMazeAndEscapeOnEveryClient) {
  MazeMatchRig m;
  m.Room({0, 0, 0, 5});
  ASSERT_TRUE(m.Start(11)) << Log(m.A(0));
  std::vector<size_t> humans = m.Humans();
  ASSERT_EQ(humans.size(), 3u);
  ASSERT_FALSE(m.IsHuman(3)) << "the highest chance plays the Dozivaduv";
  const auto& parts = m.GC(0).LiftParts();
  ASSERT_EQ(parts.size(), 3u) << Log(m.A(0));

  // Each human fetches one part: walks there through the maze and takes it.
  std::vector<MazeMatchRig::Goal> toParts;
  std::vector<ViewId> partIds;
  for (size_t k = 0; k < 3; ++k) {
    ViewId id = parts[k]->GetComponent<net::ReplicatedView>()->Id();
    partIds.push_back(id);
    auto* own = net::RoomService::Of(m.A(humans[k])).FindView(id);
    ASSERT_NE(own, nullptr);
    toParts.push_back({humans[k], own->transform().position(), 0.8f});
  }
  ASSERT_TRUE(m.WalkAll(toParts));
  for (size_t k = 0; k < 3; ++k) {
    size_t h = humans[k];
    auto* part = net::RoomService::Of(m.A(h)).FindView(partIds[k])->GetComponent<PickableObject>();
    ASSERT_TRUE(m.TickUntil([&] { return m.Own(h)->InteractableObject() == part; })) << "client " << h;
    m.Tap(h, KeyCode::E);
  }
  for (size_t k = 0; k < 3; ++k)
    for (size_t viewer = 0; viewer < 4; ++viewer)
      ASSERT_TRUE(m.TickUntil([&] {
        auto* v = net::RoomService::Of(m.A(viewer)).FindView(partIds[k]);
        return v && v->GetComponent<PickableObject>()->CarryId() == m.IdOf(humans[k]);
      })) << "part "
          << k << " on client " << viewer;

  // Back to the lift: each sets his part into its socket.
  std::vector<MazeMatchRig::Goal> toSockets;
  for (size_t k = 0; k < 3; ++k) {
    size_t h = humans[k];
    LiftSocket* socket = m.SocketFor(h, m.Own(h)->Carried()->ItemName());
    ASSERT_NE(socket, nullptr);
    toSockets.push_back({h, socket->transform().position(), 1.2f});
  }
  ASSERT_TRUE(m.WalkAll(toSockets));
  for (size_t k = 0; k < 3; ++k) {
    size_t h = humans[k];
    ASSERT_TRUE(m.TickUntil([&] { return m.Own(h)->LiftSocket() != nullptr; })) << "client " << h;
    m.Tap(h, KeyCode::E);
  }
  for (size_t viewer = 0; viewer < 4; ++viewer)
    ASSERT_TRUE(m.TickUntil([&] { return m.LiftOf(viewer).IsOpen(); })) << "client " << viewer;
  m.Tick(120);  // the doors slide open

  // Everybody into the cabin; the last one in presses the button.
  Vec3 cabin = m.LiftOf(0).transform().position();
  std::vector<MazeMatchRig::Goal> inside = {{humans[0], cabin + Vec3(-1.0f, 0, 0.6f), 0.4f},
                                            {humans[1], cabin + Vec3(0.0f, 0, 0.9f), 0.4f}};
  ASSERT_TRUE(m.WalkAll(inside));
  size_t presser = humans[2];
  Vec3 button = m.LiftOf(presser)._liftControl->transform().position();
  ASSERT_TRUE(m.WalkAll({{presser, Vec3(button.x, 0, button.z), 1.0f}}));
  ASSERT_TRUE(
      m.TickUntil([&] { return m.Own(presser)->InteractableObject() == m.LiftOf(presser)._liftControl.Get(); }));
  m.Tap(presser, KeyCode::E);

  for (size_t viewer = 0; viewer < 4; ++viewer) {
    ASSERT_TRUE(m.TickUntil([&] { return m.LiftOf(viewer).IsEnd(); }, 600)) << "client " << viewer;
    EXPECT_FALSE(m.LiftOf(viewer).IsButtonPressed()) << "everybody was in: no countdown";
    MatchHud& hud = MatchHud::Of(m.A(viewer));
    if (m.IsHuman(viewer)) {
      EXPECT_EQ(hud.gameOver, GameOverVariant::Escaped) << "client " << viewer;
      EXPECT_TRUE(m.Roster(viewer).IsGetLift());
    } else {
      EXPECT_TRUE(hud.dovedozozGameOver);
    }
  }
}

}  // namespace
}  // namespace doz::test
