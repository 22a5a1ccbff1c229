// Whole matches in a real built maze: the humans fetch the lift parts through
// the hallways and doors, set them, gather in the cabin and escape; every
// client must end the match the same way.
#include "dovedozoz/DovedozozController.h"
#include "engine/audio/AudioSystem.h"
#include "player/PlayerCarrying.h"
#include "services/BeeperSound.h"
#include "tests/match/MazeMatchRig.h"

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
    ASSERT_TRUE(m.TickUntil([&] { return m.Own(h)->Carrying()->InteractableObject() == part; })) << "client " << h;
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
    ASSERT_TRUE(m.TickUntil([&] { return m.Own(h)->Carrying()->LiftSocket() != nullptr; })) << "client " << h;
    m.Tap(h, KeyCode::E);
  }
  for (size_t viewer = 0; viewer < 4; ++viewer)
    ASSERT_TRUE(m.TickUntil([&] { return m.LiftOf(viewer).IsOpen(); })) << "client " << viewer;
  m.Tick(120);  // the doors slide open
  // Each part's task chimed on every client; the lift has its countdown beeper.
  for (size_t viewer = 0; viewer < 4; ++viewer) {
    const auto& played = AudioSystem::Of(m.A(viewer)).Played();
    EXPECT_EQ(std::count_if(played.begin(), played.end(), [](const auto& p) { return p.clip == "sfx/task_complete"; }),
              3)
        << "client " << viewer;
    EXPECT_NE(m.LiftOf(viewer)._beeper.Get(), nullptr) << "client " << viewer;
  }

  // Everybody into the cabin; the last one in presses the button.
  Vec3 cabin = m.LiftOf(0).transform().position();
  std::vector<MazeMatchRig::Goal> inside = {{humans[0], cabin + Vec3(-1.0f, 0, 0.6f), 0.4f},
                                            {humans[1], cabin + Vec3(0.0f, 0, 0.9f), 0.4f}};
  ASSERT_TRUE(m.WalkAll(inside));
  size_t presser = humans[2];
  Vec3 button = m.LiftOf(presser)._liftControl->transform().position();
  ASSERT_TRUE(m.WalkAll({{presser, Vec3(button.x, 0, button.z), 1.0f}}));
  ASSERT_TRUE(m.TickUntil(
      [&] { return m.Own(presser)->Carrying()->InteractableObject() == m.LiftOf(presser)._liftControl.Get(); }));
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

namespace doz::test {
namespace {

// A door of the real maze: one press opens it for everybody, its leaves
// swinging away from the opener; the Dozivaduv walks a closed door open.
TEST(MazeDoors, OnePressOpensADoorEverywhereAwayFromTheOpenerAndTheDozivaduvWalksOneOpen) {
  MazeMatchRig m;
  m.Room({0, 0, 5});
  ASSERT_TRUE(m.Start(7));
  RoomObject* start = m.Gen(m.A(0))->StartRoomObject();
  std::vector<Door*> doors = start->gameObject().GetComponentsInChildren<Door>();
  ASSERT_GE(doors.size(), 2u) << "the start room has its doors";
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(m.GC(i).IsFirstDoorOpen);
  // From inside the room, in front of the first door.
  Door* door = doors[0];
  ViewId roomId = start->ViewId();
  Vec3 inside = door->transform().position() + door->transform().forward() * 1.0f;
  ASSERT_TRUE(m.WalkAll({{0, Vec3(inside.x, 0, inside.z), 0.4f, false}}));
  ASSERT_TRUE(m.TickUntil([&] { return m.Own(0)->Carrying()->InteractableObject() == door; }));
  m.Tap(0, KeyCode::E);
  m.Tick(40);
  size_t index = 0;
  for (; index < doors.size() && doors[index] != door; ++index) {
  }
  for (size_t i = 0; i < 3; ++i) {
    auto* room = net::RoomService::Of(m.A(i)).FindView(roomId)->GetComponent<RoomObject>();
    Door* seen = room->gameObject().GetComponentsInChildren<Door>()[index];
    EXPECT_TRUE(seen->isOpen) << "client " << i;
    EXPECT_TRUE(m.GC(i).IsFirstDoorOpen) << "client " << i;
    // Opened from inside the room: both leaves swing out of it, away from the opener.
    for (auto& hinge : seen->_doors) {
      Vec3 leafMiddle = hinge->transform().GetChild(0)->position();
      EXPECT_LT(glm::dot(leafMiddle - seen->transform().position(), seen->transform().forward()), -0.3f)
          << "client " << i;
    }
  }
  // The Dozivaduv, solid, walks into a closed door's volume on its own client.
  size_t monster = 2;
  auto* roomOfMonster = net::RoomService::Of(m.A(monster)).FindView(roomId)->GetComponent<RoomObject>();
  Door* closed = roomOfMonster->gameObject().GetComponentsInChildren<Door>()[index == 0 ? 1 : 0];
  ASSERT_FALSE(closed->isOpen);
  auto* monsterBody = dynamic_cast<DovedozozController*>(m.GC(monster)._dovedozoz->GetComponent<DovedozozController>());
  ASSERT_NE(monsterBody, nullptr);
  // It starts as a ghost (which opens no door) and takes solid form, as its own controls do.
  if (monsterBody->IsGhost()) {
    App::CurrentScope scope(m.A(monster));
    monsterBody->States()->CmdToGhostForm(false);
  }
  ASSERT_TRUE(m.TickUntil([&] { return monsterBody->States()->CanOpenDoors(); }));
  monsterBody->transform().SetPosition(closed->transform().position() - closed->transform().forward() * 0.5f);
  m.Tick(10);
  for (size_t i = 0; i < 3; ++i) {
    auto* room = net::RoomService::Of(m.A(i)).FindView(roomId)->GetComponent<RoomObject>();
    EXPECT_TRUE(room->gameObject().GetComponentsInChildren<Door>()[index == 0 ? 1 : 0]->isOpen) << "client " << i;
  }
}

}  // namespace
}  // namespace doz::test
