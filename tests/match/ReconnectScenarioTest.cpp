// The match rules of a dropped connection, driven by the room service's
// notices as every client gets them: a player whose seat is held stays one
// of the match, present but idle; a client cut off from its room is idle and
// says so, and plays on when it is back.
#include <gtest/gtest.h>

#include "dovedozoz/DovedozozController.h"
#include "engine/anim/Animator.h"
#include "engine/net/RoomService.h"
#include "engine/physics/CharacterController.h"
#include "match/GameController.h"
#include "match/ReconnectRules.h"
#include "player/PlayerController.h"
#include "session/MenuNotice.h"
#include "session/PlayerManager.h"
#include "tests/maze/MatchRig.h"

namespace doz::test {
namespace {

struct DropRig {
  MatchRig m;
  std::vector<App*> apps;
  void Start() {
    m.productionCharacters = true;
    // p1 the master and a human, p2 the Dozivaduv, p3 a human.
    apps = m.Room({0, 5, 0});
    MatchRig::NM(*apps[0]).MasterStartGame();
    ASSERT_TRUE(m.AllBuilt(apps));
    ASSERT_TRUE(m.rig.TickUntil(
        [&] {
          for (App* app : apps)
            if (app->FindObjectsOfType<PlayerController>().size() != 2 || !app->FindObjectOfType<DovedozozController>())
              return false;
          return true;
        },
        300));
  }
  PlayerId Id(App& app) { return net::RoomService::Of(app).LocalPlayerId(); }
  const rooms::PlayerRecord& Record(App& on, PlayerId who) {
    return *net::RoomService::Of(on).Client().FindPlayer(who);
  }
  PlayerController* CharacterOf(App& on, PlayerId who) {
    for (PlayerController* pc : on.FindObjectsOfType<PlayerController>())
      if (pc->OwnerId() == who) return pc;
    return nullptr;
  }
};

TEST(ReconnectScenario, AHeldSeatStaysAPlayerOfTheMatchStandingStill) {
  DropRig d;
  ASSERT_NO_FATAL_FAILURE(d.Start());
  App &master = *d.apps[0], &dropped = *d.apps[2];
  PlayerId away = d.Id(dropped);
  // He runs, then his connection drops: the others hear that his seat is held.
  Input::Of(dropped).SetKey(KeyCode::W, true);
  d.m.rig.Tick(40);
  PlayerController* copy = d.CharacterOf(master, away);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetComponent<Animator>()->GetFloat("Vertical"), 0.0f) << "his copy runs";
  for (App* app : {d.apps[0], d.apps[1]}) {
    App::CurrentScope scope(*app);
    net::RoomService::Of(*app).playerReconnecting.Raise(d.Record(*app, away));
  }
  for (App* app : {d.apps[0], d.apps[1]}) {
    App::CurrentScope scope(*app);
    EXPECT_EQ(ReconnectRules::Instance()->Held(), std::set<PlayerId>{away});
    // Still one of the humans for the lift and the Dozivaduv's rules, and on the list.
    EXPECT_EQ(PlayerManager::Instance()->AlivePlayers().size(), 2u);
    EXPECT_TRUE(app->Log().Contains("his seat is held"));
  }
  {
    App::CurrentScope scope(master);
    EXPECT_EQ(PlayerManager::Instance()->PlayerList().size(), 2u);
  }
  // His copy stands: its gait at rest on the others' screens.
  EXPECT_EQ(copy->GetComponent<Animator>()->GetFloat("Vertical"), 0.0f);
  // Back: the mark goes.
  for (App* app : {d.apps[0], d.apps[1]}) {
    App::CurrentScope scope(*app);
    net::RoomService::Of(*app).playerReturned.Raise(d.Record(*app, away));
    EXPECT_TRUE(ReconnectRules::Instance()->Held().empty());
    EXPECT_TRUE(app->Log().Contains("is back in the match"));
  }
}

TEST(ReconnectScenario, ACutOffClientIsIdleUntilItIsBackAndTheMenuSaysWhenItGaveUp) {
  DropRig d;
  ASSERT_NO_FATAL_FAILURE(d.Start());
  App& dropped = *d.apps[2];
  App::CurrentScope scope(dropped);
  PlayerController* own = GameController::Instance()->playerController.Get();
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(own->States()->ControlsEnabled());
  auto& service = net::RoomService::Of(dropped);
  service.reconnecting.Raise(1);
  service.reconnecting.Raise(2);
  ReconnectRules* rules = ReconnectRules::Instance();
  EXPECT_TRUE(rules->LocalReconnecting());
  EXPECT_EQ(rules->Attempt(), 2u);
  EXPECT_FALSE(own->States()->ControlsEnabled()) << "a cut-off player is idle";
  service.rejoined.Raise();
  EXPECT_FALSE(rules->LocalReconnecting());
  EXPECT_TRUE(own->States()->ControlsEnabled());
  EXPECT_EQ(rules->Returns(), 1);
  // A player caged when his connection dropped stays without controls when he is back.
  own->States()->SetControlsEnabled(false);
  service.reconnecting.Raise(1);
  service.rejoined.Raise();
  EXPECT_FALSE(own->States()->ControlsEnabled());
  // The Dozivaduv's client cut off: its monster stands (its mover stopped) until it is back.
  {
    App& monster = *d.apps[1];
    App::CurrentScope inMonster(monster);
    auto* body = monster.FindObjectOfType<DovedozozController>();
    ASSERT_NE(body, nullptr);
    auto* mover = body->GetComponent<CharacterController>();
    ASSERT_TRUE(mover && mover->enabled());
    net::RoomService::Of(monster).reconnecting.Raise(1);
    EXPECT_FALSE(mover->enabled());
    net::RoomService::Of(monster).rejoined.Raise();
    EXPECT_TRUE(mover->enabled());
  }
  // Giving up: out of the room, the menu owes him a notice.
  service.reconnecting.Raise(1);
  service.leftRoom.Raise();
  EXPECT_FALSE(rules->LocalReconnecting());
  EXPECT_EQ(MenuNotice::Of(dropped).Pending(), ReconnectRules::GaveUpNoticeKey);
}

}  // namespace
}  // namespace doz::test
