// A client's network cut in the middle of a match over the loopback, its
// link given back within the seat's grace or not: back in time, it is the
// same player with the same character and the part he carried, every client
// agreeing, and he walks again; too late, he is a leaver and his part goes back.
#include <chrono>
#include <thread>

#include "match/ReconnectRules.h"
#include "tests/match/MatchFixture.h"

namespace doz::test {
namespace {

rooms::ConnId ConnOf(MatchRig& rig, size_t i) {
  auto& client = net::RoomService::Of(rig.A(i)).Client();
  return rig.players.net.network.Server().ConnectionOf(client.RoomName(), client.LocalPlayerId());
}

// Ticks with the wall clock moving too: the seat's grace and the client's back-off are wall time.
bool TickWhile(MatchRig& rig, const std::function<bool()>& done, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    rig.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// Client `carrier` takes the part at its feet.
ViewId CarriedBy(MatchRig& rig, size_t carrier) {
  ViewId part = rig.SpawnPart(0, rig.Own(carrier).Position() + Vec3(1.0f, 0, 0));
  EXPECT_TRUE(
      rig.TickUntil([&] { return rig.Own(carrier).Carrying()->InteractableObject() == rig.Part(carrier, part); }));
  rig.Tap(carrier, KeyCode::E);
  EXPECT_TRUE(rig.TickUntil([&] {
    for (size_t i = 0; i < rig.clients.size(); ++i)
      if (rig.Part(i, part)->CarryId() != rig.Own(carrier).OwnerId()) return false;
    return true;
  }));
  return part;
}

TEST(RejoinScenario, ACarrierCutOffAndBackWithinTheGraceIsTheSamePlayerWithHisPartAndWalksAgain) {
  MatchRig rig;
  rig.Fill({"a", "b", "c"});
  const size_t carrier = 1;
  ViewId part = CarriedBy(rig, carrier);
  PlayerId id = rig.Own(carrier).OwnerId();
  ViewId character = rig.Own(carrier).View()->Id();
  auto& net = rig.players.net.network;
  rooms::ConnId conn = ConnOf(rig, carrier);
  ASSERT_TRUE(net.Cut(conn));
  ASSERT_TRUE(TickWhile(
      rig,
      [&] {
        return net::RoomService::Of(rig.A(carrier)).Reconnecting() &&
               net::RoomService::Of(rig.A(0)).IsReconnecting(id) && net::RoomService::Of(rig.A(2)).IsReconnecting(id);
      },
      5));
  // Away a while: his part stays with him on every client (the master puts back only a leaver's).
  TickWhile(
      rig, [] { return false; }, 1.5);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rig.Part(i, part)->CarryId(), id) << "client " << i;
  EXPECT_EQ(net::RoomService::Of(rig.A(0)).Client().Players().size(), 3u);
  // His network is back.
  net.Restore(conn);
  auto restored = std::chrono::steady_clock::now();
  ASSERT_TRUE(TickWhile(
      rig, [&] { return net::RoomService::Of(rig.A(carrier)).InRoom(); }, 10));
  EXPECT_EQ(net::RoomService::Of(rig.A(carrier)).LocalPlayerId(), id);
  EXPECT_EQ(rig.Own(carrier).View()->Id(), character);
  EXPECT_TRUE(rig.Own(carrier).View()->IsMine());
  // He walks, and the others see him walk: the time from the link back to acting again.
  Vec3 before = rig.CopyOf(carrier, 0)->Position();
  rig.In(carrier).Touch().SetJoystick(glm::vec2(0, 1));
  ASSERT_TRUE(TickWhile(
      rig, [&] { return glm::distance(rig.CopyOf(carrier, 0)->Position(), before) > 0.5f; }, 10));
  rig.In(carrier).Touch().SetJoystick(glm::vec2(0));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - restored).count();
  std::cout << "from the link back to his walk seen by the master: " << seconds << " s\n";
  rig.Tick(10);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rig.Part(i, part)->CarryId(), id) << "client " << i;
    EXPECT_EQ(net::RoomService::Of(rig.A(i)).Client().Players().size(), 3u) << "client " << i;
    EXPECT_FALSE(net::RoomService::Of(rig.A(i)).IsReconnecting(id)) << "client " << i;
  }
  EXPECT_NE(rig.Own(carrier).Carried(), nullptr) << "his own client still shows him carrying it";
}

TEST(RejoinScenario, ACarrierCutOffPastTheGraceIsALeaverAndHisPartGoesBack) {
  MatchRig rig(rooms::ServerConfig{.rejoinSeconds = 1});
  rig.Fill({"a", "b", "c"});
  const size_t carrier = 2;
  Vec3 spawn = rig.Own(carrier).Position() + Vec3(1.0f, 0, 0);
  ViewId part = CarriedBy(rig, carrier);
  PlayerId id = rig.Own(carrier).OwnerId();
  rig.WalkTo(carrier, spawn + Vec3(0, 0, 3));
  rig.Tick(10);
  ASSERT_TRUE(rig.players.net.network.Cut(ConnOf(rig, carrier)));
  // The grace runs out: a leaver for the others, his part back where it was made.
  ASSERT_TRUE(TickWhile(
      rig,
      [&] {
        return !net::RoomService::Of(rig.A(0)).Client().FindPlayer(id) &&
               !net::RoomService::Of(rig.A(1)).Client().FindPlayer(id);
      },
      8));
  for (size_t i = 0; i < 2; ++i)
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Part(i, part) && rig.Part(i, part)->CarryId() == kNoPlayer; }))
        << "client " << i;
  rig.Tick(5);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(rig.Part(i, part)->IsActive);
    EXPECT_LT(glm::distance(rig.Part(i, part)->transform().position(), spawn), 0.01f) << "client " << i;
  }
  // The cut client gave up: out of the room.
  ASSERT_TRUE(TickWhile(
      rig, [&] { return !net::RoomService::Of(rig.A(carrier)).Reconnecting(); }, 8));
  EXPECT_FALSE(net::RoomService::Of(rig.A(carrier)).InRoom());
}

}  // namespace
}  // namespace doz::test
