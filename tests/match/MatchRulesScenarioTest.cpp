// The match rules over the loopback: clients drive their characters through
// the input layer; every client must agree on who carries what, on the lift
// and on the end of the match.
#include "player/PlayerCarrying.h"
#include "player/PlayerStates.h"
#include "progression/PlayerData.h"
#include "tests/match/MatchFixture.h"

namespace doz::test {
namespace {

size_t Carriers(MatchRig& rig, size_t viewer) {
  size_t n = 0;
  for (size_t owner = 0; owner < rig.clients.size(); ++owner) {
    PlayerController* pc = owner == viewer ? &rig.Own(owner) : rig.CopyOf(owner, viewer);
    if (pc && pc->Carried()) ++n;
  }
  return n;
}

TEST(MatchRulesScenario, TwoPlayersAskForOnePartInOneFrameAndExactlyOneCarriesItEverywhere) {
  MatchRig rig;
  rig.Fill({"a", "b", "c"});
  // Between the two players who are not the master, within both their reach:
  // both requests reach the master in one dispatch.
  ViewId part = rig.SpawnPart(0, Vec3(4.5f, 0, 0));
  ASSERT_TRUE(rig.TickUntil([&] {
    return rig.Own(1).Carrying()->InteractableObject() == rig.Part(1, part) &&
           rig.Own(2).Carrying()->InteractableObject() == rig.Part(2, part);
  }));
  rig.In(1).SetKey(KeyCode::E, true);
  rig.In(2).SetKey(KeyCode::E, true);
  rig.Tick();
  rig.In(1).SetKey(KeyCode::E, false);
  rig.In(2).SetKey(KeyCode::E, false);
  rig.Tick(10);
  PlayerId carrier = rig.Part(0, part)->CarryId();
  EXPECT_NE(carrier, kNoPlayer);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rig.Part(i, part)->CarryId(), carrier) << "client " << i;
    EXPECT_EQ(Carriers(rig, i), 1u) << "client " << i;
    EXPECT_FALSE(rig.Part(i, part)->IsActive);
  }
  // The one turned down was told so.
  EXPECT_EQ(carrier, rig.Own(1).OwnerId()) << "the first request that reached the master wins";
  size_t loser = 2;
  auto& notices = MatchHud::Of(rig.A(loser)).notices;
  EXPECT_TRUE(std::any_of(notices.begin(), notices.end(),
                          [](const HudNotice& n) { return n.kind == HudNoticeKind::CarryRefused; }));
}

TEST(MatchRulesScenario, APartCarriedByALeaverIsBackAtItsSpawnOnEveryClientAlsoWhenTheMasterLeaves) {
  for (size_t leaver : {1u, 0u}) {
    SCOPED_TRACE(leaver == 0 ? "the master leaves" : "a player leaves");
    MatchRig rig;
    rig.Fill({"a", "b", "c", "d"});
    Vec3 spawn(3.0f * leaver, 0, 1.5f);
    ViewId part = rig.SpawnPart(0, spawn);
    ASSERT_TRUE(
        rig.TickUntil([&] { return rig.Own(leaver).Carrying()->InteractableObject() == rig.Part(leaver, part); }));
    rig.Tap(leaver, KeyCode::E);
    ASSERT_TRUE(rig.TickUntil([&] { return rig.Part(3, part)->CarryId() == rig.Own(leaver).OwnerId(); }));
    // Carried away from the spawn before leaving.
    rig.WalkTo(leaver, spawn + Vec3(0, 0, 4));
    rig.Tick(10);
    rig.players.net.C(rig.A(leaver)).LeaveRoom();
    for (size_t i = 0; i < 4; ++i) {
      if (i == leaver) continue;
      ASSERT_TRUE(rig.TickUntil([&] { return rig.Part(i, part) && rig.Part(i, part)->CarryId() == kNoPlayer; }))
          << "client " << i;
    }
    rig.Tick(5);
    for (size_t i = 0; i < 4; ++i) {
      if (i == leaver) continue;
      PickableObject* p = rig.Part(i, part);
      EXPECT_TRUE(p->IsActive);
      EXPECT_LT(glm::distance(p->transform().position(), spawn), 0.01f) << "client " << i;
    }
  }
}

TEST(MatchRulesScenario, EveryPartSetOpensTheLiftAndTheButtonWithEverybodyInsideLeavesAtOnce) {
  MatchRig rig;
  rig.Fill({"a", "b", "c"});
  ViewId part = rig.SpawnPart(0, Vec3(3, 0, 2));
  ASSERT_TRUE(rig.WalkTo(1, Vec3(3, 0, 2), 0.5f));
  rig.Tap(1, KeyCode::E);
  ASSERT_TRUE(rig.TickUntil([&] { return rig.Part(0, part) && rig.Part(0, part)->CarryId() == rig.Own(1).OwnerId(); }));
  ASSERT_TRUE(rig.WalkTo(1, Vec3(8, 0, -4), 0.5f));
  rig.Tap(1, KeyCode::E);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[i].lift->IsOpen(); })) << "client " << i;
    EXPECT_TRUE(rig.clients[i].sockets[0]->IsSet());
    // The task list switched to the return task.
    TaskManager* tasks = rig.A(i).GetInstance<TaskManager>();
    EXPECT_EQ(tasks->TaskText(), "task_return_to_lift");
  }
  EXPECT_EQ(rig.clients[1].roster->ItemsSet(), 1);
  EXPECT_EQ(rig.clients[1].roster->Score(), rig.clients[1].roster->points.itemSet);
  // Everybody walks into the cabin; the last one presses the button.
  for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(rig.WalkTo(i, Vec3(11 + 0.8f * i, 0, 0.5f), 0.4f)) << i;
  for (size_t i = 0; i < 3; ++i)
    ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[i].lift->_counterTrigger->Players().size() == 3u; }))
        << "client " << i << " sees " << rig.clients[i].lift->_counterTrigger->Players().size();
  ASSERT_TRUE(rig.WalkTo(2, Vec3(12, 0, 1.6f), 0.3f));
  ASSERT_TRUE(
      rig.TickUntil([&] { return rig.Own(2).Carrying()->InteractableObject() == rig.clients[2].button.Get(); }));
  rig.Tap(2, KeyCode::E);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[i].lift->IsMoving(); })) << "client " << i;
    EXPECT_FALSE(rig.clients[i].lift->IsButtonPressed()) << "no countdown when everybody is in";
  }
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

// A client that speaks for another, or sends what it has no right to, is
// refused everywhere and the match goes on.
TEST(MatchRulesScenario, ForgedKillsScoreLinesCarryRequestsAndWrongPartsAreRefused) {
  MatchRig rig;
  rig.Fill({"a", "b", "c"}, 2);
  App& hostile = rig.A(2);
  PlayerId victim = rig.Own(1).OwnerId();
  net::ReplicatedView* roster = rig.clients[2].roster->GetComponent<net::ReplicatedView>();
  {
    App::CurrentScope scope(hostile);
    // Another player's death, a line for another player, credit only the master gives.
    roster->RPC("RpcPlayerKilled", net::RpcTarget::All, victim);
    PlayerLeaderboardInfo forged{.PlayerId = victim, .Score = 9999};
    roster->RPC("RpcReceiveFinalScore", net::RpcTarget::Others, forged);
    roster->RPCTo(rig.Own(0).OwnerId(), "RpcOnZombieKilled");
  }
  ViewId part = rig.SpawnPart(0, Vec3(20, 0, 20));
  {
    App::CurrentScope scope(hostile);
    // A carry request in another player's name, and one for a view that does not exist.
    rig.Part(2, part)->GetComponent<net::ReplicatedView>()->RPC("RpcCarryRequest", net::RpcTarget::Master, victim);
    rooms::Client& c = rig.players.net.C(hostile);
    c.Rpc(987654, "RpcCarryRequest", rooms::Target::Master, -1, {rooms::Value(c.LocalPlayerId())});
  }
  rig.Tick(10);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rig.clients[i].roster->DovedozozKills, 0) << "client " << i;
    EXPECT_TRUE(rig.clients[i].roster->GetLeaderboardInfo().empty()) << "client " << i;
    EXPECT_EQ(rig.Part(i, part)->CarryId(), kNoPlayer) << "client " << i;
  }
  EXPECT_EQ(rig.clients[0].roster->ZombieKilled(), 0);
  // Part 0 carried to socket 1 (which takes part 1): nothing is set.
  ASSERT_TRUE(rig.WalkTo(1, Vec3(20, 0, 20), 0.5f));
  rig.Tap(1, KeyCode::E);
  ASSERT_TRUE(rig.TickUntil([&] { return rig.Part(0, part)->CarryId() == victim; }));
  ASSERT_TRUE(rig.WalkTo(1, Vec3(8, 0, -8), 0.5f));
  rig.Tap(1, KeyCode::E);
  {
    App::CurrentScope scope(rig.A(1));
    rig.clients[1].sockets[1]->GetComponent<net::ReplicatedView>()->RPC("RpcSetItemInSocket", net::RpcTarget::All,
                                                                        victim);
  }
  rig.Tick(10);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(rig.clients[i].sockets[1]->IsSet()) << "client " << i;
    EXPECT_EQ(rig.Part(i, part)->CarryId(), victim);
  }
  // The match goes on: the right socket takes it.
  ASSERT_TRUE(rig.WalkTo(1, Vec3(8, 0, -4), 0.5f));
  rig.Tap(1, KeyCode::E);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(rig.TickUntil([&] { return rig.clients[i].sockets[0]->IsSet(); })) << "client " << i;
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

// A freeze that ends after the match took the controls (locked in a cage, the
// end of the match) gives back only what it took: the player stays still.
TEST(MatchRulesScenario, AnUnfreezeDueAfterTheMatchTookTheControlsGivesNothingBack) {
  enum class Taker { Cage, MatchEnd };
  for (Taker taker : {Taker::Cage, Taker::MatchEnd}) {
    SCOPED_TRACE(static_cast<int>(taker));
    MatchRig rig;
    rig.Fill({"a", "b", "c"});
    size_t i = 1;
    rig.clients[i].controller->respawnPoints = {RespawnPoint{Vec3(3, 0, -6), Vec3(0)}};
    {
      App::CurrentScope scope(rig.A(i));
      rig.Own(i).States()->CmdFreeze();
    }
    rig.Tick(5);
    ASSERT_FALSE(rig.Own(i).CanMove());
    {
      App::CurrentScope scope(rig.A(i));
      if (taker == Taker::Cage)
        rig.clients[i].controller->RespawnPlayer(true);
      else
        rig.clients[i].controller->EnablePlayerControls(false);
    }
    rig.Tick(static_cast<int>(50 * rig.Own(i).Tuning().unfreezeTime) + 20);
    EXPECT_FALSE(rig.Own(i).IsFrozen() && rig.Own(i).CanMove());
    EXPECT_FALSE(rig.Own(i).CanMove()) << "the unfreeze gave the controls back";
    Vec3 before = rig.Own(i).Position();
    rig.In(i).Touch().SetJoystick(glm::vec2(0, 1));
    rig.Tick(30);
    rig.In(i).Touch().SetJoystick(glm::vec2(0));
    EXPECT_LT(glm::distance(rig.Own(i).Position(), before), 0.05f);
    // What the match gives back is given back.
    {
      App::CurrentScope scope(rig.A(i));
      rig.clients[i].controller->EnablePlayerControls(true);
    }
    EXPECT_TRUE(rig.Own(i).CanMove());
  }
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

// A human already standing at the button when the lift opens hears no enter:
// the button is offered to him all the same, and his press starts the countdown.
TEST(MatchRulesScenario, AHumanAlreadyAtTheButtonWhenTheLiftOpensIsOfferedItAndPressesIt) {
  MatchRig rig;
  rig.Fill({"a", "b", "c"});
  size_t waiter = 2, carrier = 1;
  ASSERT_TRUE(rig.WalkTo(waiter, Vec3(12, 0, 1.6f), 0.3f));
  rig.Tick(10);
  EXPECT_EQ(rig.Own(waiter).Carrying()->InteractableObject(), nullptr) << "the closed lift's button offers nothing";
  ViewId part = rig.SpawnPart(0, Vec3(3, 0, 2));
  ASSERT_TRUE(rig.WalkTo(carrier, Vec3(3, 0, 2), 0.5f));
  rig.Tap(carrier, KeyCode::E);
  ASSERT_TRUE(
      rig.TickUntil([&] { return rig.Part(0, part) && rig.Part(0, part)->CarryId() == rig.Own(carrier).OwnerId(); }));
  ASSERT_TRUE(rig.WalkTo(carrier, Vec3(8, 0, -4), 0.5f));
  rig.Tap(carrier, KeyCode::E);
  ASSERT_TRUE(rig.TickUntil([&] { return rig.clients[waiter].lift->IsOpen(); }));
  ASSERT_TRUE(rig.TickUntil([&] {
    return rig.Own(waiter).Carrying()->InteractableObject() == rig.clients[waiter].button.Get();
  })) << "the button is offered to whoever stands at it";
  rig.Tap(waiter, KeyCode::E);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(rig.TickUntil([&] { return rig.clients[i].lift->IsButtonPressed(); })) << "client " << i;
}

}  // namespace
}  // namespace doz::test
