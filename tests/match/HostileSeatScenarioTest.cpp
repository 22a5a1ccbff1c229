// A modified client in a real match over the loopback: one seat sends every
// remote call the game registers, from a sender its rule forbids and with
// arguments out of bounds, and tries to create what it may not. On every
// honest client nothing changes (health, positions, cages, freezes, items,
// scores, the outcome), each holds the flood back to one summary line, and
// the match still ends with the clients agreeing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "content/ZombieTemplate.h"
#include "dovedozoz/DovedozozController.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieStateController.h"
#include "engine/anim/Animator.h"
#include "engine/net/RoomService.h"
#include "engine/net/ViewStateBatch.h"
#include "match/BoostItem.h"
#include "match/GameController.h"
#include "match/Lift.h"
#include "match/PickableObject.h"
#include "maze/RespawnCage.h"
#include "maze/RoomObject.h"
#include "player/Health.h"
#include "player/PlayerController.h"
#include "session/PlayerManager.h"
#include "session/WireTypes.h"
#include "tests/match/HostileSeat.h"
#include "tests/maze/MatchRig.h"

namespace doz::test {
namespace {

using namespace hostile;

size_t HeldBackSummaries(App& app) { return app.Log().Count("more line(s) held back"); }

TEST(HostileSeatScenario, EveryCallFromAForbiddenSenderOrOutOfBoundsChangesNothingOnTheHonestClients) {
  MatchRig m;
  m.productionCharacters = true;
  // p1 the master and a human, p2 the Dozivaduv, p3 the hostile seat (a human).
  std::vector<App*> apps = m.Room({0, 5, 0});
  for (App* app : apps) RegisterZombieTemplates(*app);  // a real zombie, not the still fixture
  App &master = *apps[0], &monster = *apps[1], &hostile = *apps[2];
  const std::vector<App*> honest = {&master, &monster};
  MatchRig::NM(master).MasterStartGame();
  ASSERT_TRUE(m.AllBuilt(apps));
  ASSERT_TRUE(m.rig.TickUntil(
      [&] {
        for (App* app : apps)
          if (app->FindObjectsOfType<PlayerController>().size() != 2 || !app->FindObjectOfType<DovedozozController>())
            return false;
        return true;
      },
      300));
  PlayerId hostileId = net::RoomService::Of(hostile).LocalPlayerId();
  PlayerId honestHuman = net::RoomService::Of(master).LocalPlayerId();
  PlayerId dozivaduv = net::RoomService::Of(monster).LocalPlayerId();
  {
    // One zombie far off in the last room, its brain still: it too only hears its master.
    App::CurrentScope scope(master);
    RoomObject* far = Generator2D::Instance()->GetRoomObjects().back();
    Vec3 where = far->GetZombieSpawnPoint(0) ? far->GetZombieSpawnPoint(0)->position() : far->transform().position();
    GameObject* z = net::RoomService::Of(master).InstantiateRoomObject(
        ZombieTemplateName, where, Quat(1, 0, 0, 0), {rooms::Value(far->ViewId()), rooms::Value(int32_t{0})});
    ASSERT_NE(z, nullptr);
    z->GetComponent<Zombie>()->StateController()->SetEnabled(false);
  }
  m.rig.Tick(30);
  std::map<App*, std::vector<std::string>> before;
  std::map<App*, uint64_t> linesBefore;
  for (App* app : honest) {
    before[app] = Picture(*app);
    linesBefore[app] = app->Log().Written();
    EXPECT_EQ(HeldBackSummaries(*app), 0u);
  }

  // The attack, all within one second.
  Report r = Attack(hostile, honestHuman, dozivaduv);
  ForbiddenCreations(hostile);
  ForgedPose(hostile);
  m.rig.Tick(3);
  using K = net::SenderRule::Kind;
  std::cout << "hostile seat: " << r.registrations << " registrations of " << r.names.size() << " calls ("
            << r.byKind[K::Controller] << " controller, " << r.byKind[K::Master] << " master, " << r.byKind[K::OwnerOf]
            << " owner of a named view, " << r.byKind[K::Anyone] << " anyone); " << r.forbidden << " forbidden and "
            << r.bounded << " out-of-bounds calls sent\n";
  EXPECT_GE(r.names.size(), 50u) << "the match registers every call of the game";
  EXPECT_GT(r.forbidden, 100u);
  EXPECT_GT(r.bounded, 20u);

  for (App* app : honest) {
    std::vector<std::string> after = Picture(*app);
    EXPECT_EQ(after.size(), before[app].size());
    for (size_t i = 0; i < std::min(after.size(), before[app].size()); ++i) EXPECT_EQ(after[i], before[app][i]);
    EXPECT_LE(app->Log().Written() - linesBefore[app], 10u) << "the flood is held back";
  }
  // The window passes: one summary of what was held back, on each honest client.
  m.rig.Tick(11 * 60);
  for (App* app : honest) {
    EXPECT_EQ(HeldBackSummaries(*app), 1u) << LogOf(*app);
    EXPECT_TRUE(app->Log().Contains(fmt::format("Player {}: ", hostileId)));
    std::cout << app->Log().Written() - linesBefore[app] << " log lines on an honest client during the attack\n";
  }

  // The match ends on the master's word; every client agrees on the outcome and the boards.
  {
    App::CurrentScope scope(master);
    Lift::Instance()->GetComponent<net::ReplicatedView>()->RPC("RpcEndGame", net::RpcTarget::All);
  }
  ASSERT_TRUE(m.rig.TickUntil(
      [&] {
        for (App* app : apps)
          if (app->GetInstance<PlayerManager>()->GetLeaderboardInfo().size() != 2) return false;
        return true;
      },
      300));
  // A forged line after the end is held to the tally as well.
  net::RoomService& out = net::RoomService::Of(hostile);
  for (net::ReplicatedView* v : out.Views())
    if (v->GetComponent<PlayerManager>())
      out.Client().Rpc(v->Id(), "RpcReceiveFinalScore", rooms::Target::Others, kNoPlayer,
                       Aim{hostile, *v, hostileId, honestHuman, dozivaduv}.Of(Line(hostileId, 99999)));
  m.rig.Tick(5);
  auto board = [](App& app) {
    std::map<PlayerId, int32_t> lines;
    for (const PlayerLeaderboardInfo& l : app.GetInstance<PlayerManager>()->GetLeaderboardInfo())
      lines[l.PlayerId] = l.Score;
    std::string s;
    for (auto [id, score] : lines) s += fmt::format("{}:{} ", id, score);
    return s;
  };
  for (App* app : apps) {
    EXPECT_TRUE(app->GetInstance<GameController>()->IsPlayersWin());
    EXPECT_EQ(board(*app), board(master));
    EXPECT_EQ(board(*app).find("99999"), std::string::npos);
  }
}

}  // namespace
}  // namespace doz::test
