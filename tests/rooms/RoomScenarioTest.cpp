// Several Apps and one server core over the loopback, frame by frame.
#include "tests/rooms/NetFixture.h"

namespace doz::test {
namespace {

using rooms::Target;

// A failed instantiate comes back as null and is passed on as a null view, so the tests' own
// checks report it instead of a crash here.
net::ReplicatedView* ViewOf(GameObject* go) { return go ? go->GetComponent<net::ReplicatedView>() : nullptr; }

TEST(RoomScenario, LateJoinerGetsCreationsDoorCallsAndTheFinalCallInTheOrderSent) {
  LoopbackRig rig;
  App& a = rig.Add("a");
  App& b = rig.Add("b");
  ASSERT_TRUE(rig.Create(a, "room"));
  // One object belongs to the player and one to the room. Both are made by a, player 1, so both
  // creation events end in :1.
  auto* own = ViewOf(LoopbackRig::S(a).Instantiate("Probe", Vec3(1, 0, 0), Quat(1, 0, 0, 0)));
  auto* door = ViewOf(LoopbackRig::S(a).InstantiateRoomObject("Probe", Vec3(2, 0, 0), Quat(1, 0, 0, 0)));
  ASSERT_TRUE(own && door);
  door->RPC("RpcDoor", Target::AllBuffered, std::string("open"));
  door->RPC("RpcDoor", Target::AllBuffered, std::string("closed"));
  // A plain Others call reaches only those in the room when it is sent. Nobody else is there yet,
  // so b must never see this one.
  own->RPC("RpcNote", Target::Others, std::string("not kept"));
  own->RPC("RpcFinal", Target::OthersBuffered, std::string("last"));
  // Everything is sent before b asks to join, so whatever b logs must come from what the room
  // kept.
  rig.Tick(2);
  ASSERT_TRUE(rig.Join(b, "room"));
  rig.Tick(2);
  int o = own->Id(), d = door->Id();
  // Comparing the whole list checks three things at once: both creations come before the calls
  // that need them, the calls keep their order, and "not kept" is absent. A call is logged as
  // name:view:sender:text.
  EXPECT_EQ(LoopbackRig::SeenBy(b).events,
            (std::vector<std::string>{fmt::format("create:{}:1", o), fmt::format("create:{}:1", d),
                                      fmt::format("RpcDoor:{}:1:open", d), fmt::format("RpcDoor:{}:1:closed", d),
                                      fmt::format("RpcFinal:{}:1:last", o)}));
  // The creator ran its own AllBuffered calls at once and OthersBuffered not at all.
  EXPECT_EQ(LoopbackRig::SeenBy(a).Only("Rpc").size(), 2u);
}

TEST(RoomScenario, ALeaversBufferedCallsAndObjectsAreGoneForTheNextJoiner) {
  LoopbackRig rig;
  App& a = rig.Add("a");
  App& b = rig.Add("b");
  App& c = rig.Add("c");
  ASSERT_TRUE(rig.Create(a, "room"));
  ASSERT_TRUE(rig.Join(b, "room"));
  auto* bView = ViewOf(LoopbackRig::S(b).Instantiate("Probe", Vec3(0), Quat(1, 0, 0, 0)));
  auto* roomObject = ViewOf(LoopbackRig::S(a).InstantiateRoomObject("Probe", Vec3(0), Quat(1, 0, 0, 0)));
  rig.Tick(2);
  ASSERT_TRUE(bView && roomObject);
  // The ids are copied while both views exist, because after b has left only the number can be
  // used to ask whether a copy is still there.
  int bId = bView->Id(), roomId = roomObject->Id();
  bView->RPC("RpcNote", Target::AllBuffered, std::string("b's"));
  // b calls on an object it does not own. The object stays when b leaves, so this tells whether a
  // buffered call goes with its sender or stays with its object.
  LoopbackRig::S(b).FindView(roomId)->RPC("RpcDoor", Target::AllBuffered, std::string("by b"));
  roomObject->RPC("RpcDoor", Target::AllBuffered, std::string("by a"));
  rig.Tick(2);
  // Proves that a had a copy of b's object, since otherwise finding none after b leaves would mean
  // nothing.
  ASSERT_NE(LoopbackRig::S(a).FindView(bId), nullptr);
  LoopbackRig::C(b).LeaveRoom();
  rig.Tick(3);
  EXPECT_EQ(LoopbackRig::S(a).FindView(bId), nullptr);  // gone with its owner
  EXPECT_EQ(LoopbackRig::SeenBy(a).Only("destroy:").size(), 1u);
  ASSERT_TRUE(rig.Join(c, "room"));
  rig.Tick(2);
  // The room object and a's call survive. Both of b's calls are gone: "b's" with its object, and
  // "by b" although its object is still there, because the sender has left.
  EXPECT_EQ(LoopbackRig::SeenBy(c).events,
            (std::vector<std::string>{fmt::format("create:{}:1", roomId), fmt::format("RpcDoor:{}:1:by a", roomId)}));
}

TEST(RoomScenario, WhenTheMasterLeavesTheNextLowestIdRulesTheIntactRoomObjects) {
  LoopbackRig rig;
  // Ids follow the order of the names: a is 1 and the master, b is 2, c is 3.
  auto apps = rig.FillRoom("room", {"a", "b", "c"});
  App &a = *apps[0], &b = *apps[1], &c = *apps[2];
  auto* zombie = ViewOf(LoopbackRig::S(a).InstantiateRoomObject("Probe", Vec3(0), Quat(1, 0, 0, 0)));
  rig.Tick(2);
  int zombieId = zombie->Id();
  // Both subscribers write into one list. The expected {2, 2} therefore means one notice each for
  // b and c, both naming player 2; a repeated notice or a disagreement would change it.
  std::vector<PlayerId> told;
  auto s1 = LoopbackRig::S(b).masterSwitched.Subscribe([&](PlayerId id) { told.push_back(id); });
  auto s2 = LoopbackRig::S(c).masterSwitched.Subscribe([&](PlayerId id) { told.push_back(id); });
  LoopbackRig::C(a).LeaveRoom();
  rig.Tick(3);
  EXPECT_EQ(told, (std::vector<PlayerId>{2, 2}));
  EXPECT_TRUE(LoopbackRig::C(b).IsMaster());
  EXPECT_FALSE(LoopbackRig::C(c).IsMaster());
  auto* onB = LoopbackRig::S(b).FindView(zombieId);
  ASSERT_NE(onB, nullptr);
  // A room object counts as the current master's own, so the same object is mine on b and not on
  // c, though a created it.
  EXPECT_TRUE(onB->IsMine());
  EXPECT_FALSE(LoopbackRig::S(c).FindView(zombieId)->IsMine());
  // The new master's ids come from its own block: no collision with the old master's.
  auto* next = ViewOf(LoopbackRig::S(b).InstantiateRoomObject("Probe", Vec3(0), Quat(1, 0, 0, 0)));
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next->Id(), zombieId + 1);
  // Dividing by the block size gives the player whose block an id is from. With blocks of N, ids
  // 2N to 3N-1 all give 2, which is b.
  EXPECT_EQ(next->Id() / rooms::kViewIdsPerPlayer, 2);
  // The new master may destroy what the old one created. The checks below see that this reaches c
  // and takes only that one object.
  EXPECT_TRUE(LoopbackRig::S(b).Destroy(onB->gameObject()));
  rig.Tick(3);
  EXPECT_EQ(LoopbackRig::S(c).FindView(zombieId), nullptr);
  EXPECT_NE(LoopbackRig::S(c).FindView(next->Id()), nullptr);
}

TEST(RoomScenario, AllViaServerArrivesInTheSameOrderEverywhereTheSenderToo) {
  LoopbackRig rig;
  std::vector<App*> apps = rig.FillRoom("room", {"a", "b", "c", "d"});
  auto* obj = ViewOf(LoopbackRig::S(*apps[0]).InstantiateRoomObject("Probe", Vec3(0), Quat(1, 0, 0, 0)));
  rig.Tick(2);
  int id = obj->Id();
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < apps.size(); ++i) {
      // The starting client moves on by one each round: a b c d, then b c d a, then c d a b. The
      // common order thus cannot come from a fixed order of clients.
      App& app = *apps[(i + round) % apps.size()];
      // The text is name plus round, such as "b1", so all twelve calls differ and comparing two
      // lists really compares their order.
      LoopbackRig::S(app).FindView(id)->RPC("RpcNote", Target::AllViaServer, fmt::format("{}{}", app.Name(), round));
      app.Tick();  // each sends in its own frame, interleaved with the others' dispatch
    }
  }
  rig.Tick(3);
  // The first client's log serves as the measure for all. If a sender ran its own call at once,
  // its log would show that call ahead of ones the server took earlier, and the lists would
  // differ.
  auto reference = LoopbackRig::SeenBy(*apps[0]).Only("RpcNote");
  EXPECT_EQ(reference.size(), 12u);
  for (App* app : apps) EXPECT_EQ(LoopbackRig::SeenBy(*app).Only("RpcNote"), reference) << app->Name();
}

// With the owner's pump the clients may run their frames in any order (or on
// threads at once): the server takes each client's messages in connection
// order when the owner pumps, so everybody sees one order either way.
TEST(RoomScenario, WithTheOwnersPumpTheServerTakesTheClientsInConnectionOrderWhateverOrderTheyRan) {
  // Each run builds its own room from nothing. The log lines contain view and sender ids, so the
  // two runs can only be compared if both hand out the same ids.
  auto run = [](bool reversed) {
    LoopbackRig rig;
    std::vector<App*> apps = rig.FillRoom("room", {"a", "b", "c"});
    auto* obj = ViewOf(LoopbackRig::S(*apps[0]).InstantiateRoomObject("Probe", Vec3(0), Quat(1, 0, 0, 0)));
    rig.Tick(2);
    // Switched on after the room is filled and the object has spread, so from here the explicit
    // Pump calls below decide when the server takes messages.
    rig.network.SetOwnerPumps(true);
    int id = obj->Id();
    for (int round = 0; round < 2; ++round) {
      for (size_t k = 0; k < apps.size(); ++k) {
        // Reversed, k = 0, 1, 2 picks index 2, 1, 0, so the clients run as c, b, a.
        App& app = *apps[reversed ? apps.size() - 1 - k : k];
        LoopbackRig::S(app).FindView(id)->RPC("RpcNote", Target::AllViaServer, fmt::format("{}{}", app.Name(), round));
        app.Tick();  // nothing reaches the server inside a client's frame
      }
      // Before the pump of a round, a may have seen only the earlier rounds: 0 calls in round 0
      // and 3 in round 1.
      EXPECT_TRUE(LoopbackRig::SeenBy(*apps[0]).Only("RpcNote").size() == static_cast<size_t>(round) * 3)
          << "delivered before the owner pumped";
      // One pump and then one frame per client must deliver the whole round, because the count at
      // the start of the next round relies on it.
      rig.network.Pump();
      for (App* app : apps) app->Tick();
    }
    rig.network.Pump();
    for (App* app : apps) app->Tick();
    auto seen = LoopbackRig::SeenBy(*apps[0]).Only("RpcNote");
    for (App* app : apps) EXPECT_EQ(LoopbackRig::SeenBy(*app).Only("RpcNote"), seen) << app->Name();
    return seen;
  };
  auto forward = run(false), backward = run(true);
  EXPECT_EQ(forward.size(), 6u);
  EXPECT_EQ(forward, backward);
  // Calling front() on an empty vector is undefined, so the test has to stop here if nothing
  // arrived.
  ASSERT_FALSE(forward.empty());
  // a0 comes first in the backward run too, although a ran last there, because a was the first to
  // connect.
  EXPECT_NE(forward.front().find(":a0"), std::string::npos) << forward.front();
}

TEST(RoomScenario, MasterAndOnePlayerTargetsAndPropertiesKeptForLateJoiners) {
  LoopbackRig rig;
  auto apps = rig.FillRoom("room", {"a", "b", "c"});
  App &a = *apps[0], &b = *apps[1], &c = *apps[2];
  auto* obj = ViewOf(LoopbackRig::S(a).InstantiateRoomObject("Probe", Vec3(0), Quat(1, 0, 0, 0)));
  rig.Tick(2);
  int id = obj->Id();
  LoopbackRig::S(b).FindView(id)->RPC("RpcNote", Target::Master, std::string("to master"));
  LoopbackRig::S(c).FindView(id)->RPCTo(2, "RpcNote", std::string("to b"));
  // Sent last but expected first in a's log: a is the master, so its call runs on the spot, while
  // b's has to travel through the server.
  obj->RPC("RpcNote", Target::Master, std::string("master to itself"));
  std::vector<std::string> changed;
  auto sub = LoopbackRig::S(c).playerPropertiesChanged.Subscribe(
      [&](const rooms::PlayerRecord& p, const rooms::PropertyTable& t) {
        changed.push_back(fmt::format("{}:{}", p.id, t.begin()->first));
      });
  // c must hear of this exactly once, as "2:score". The value is read again after c has left and
  // come back.
  LoopbackRig::C(b).SetLocalProperties({{"score", rooms::Value(40)}});
  rig.Tick(3);
  EXPECT_EQ(LoopbackRig::SeenBy(a).Only("RpcNote"),
            (std::vector<std::string>{fmt::format("RpcNote:{}:1:master to itself", id),
                                      fmt::format("RpcNote:{}:2:to master", id)}));
  EXPECT_EQ(LoopbackRig::SeenBy(b).Only("RpcNote"), (std::vector<std::string>{fmt::format("RpcNote:{}:3:to b", id)}));
  EXPECT_TRUE(LoopbackRig::SeenBy(c).Only("RpcNote").empty());
  EXPECT_EQ(changed, (std::vector<std::string>{"2:score"}));
  // Leaving and joining again makes c a late joiner, so b's score has to come from the properties
  // the room keeps.
  LoopbackRig::C(c).LeaveRoom();
  rig.Tick(2);
  ASSERT_TRUE(rig.Join(c, "room"));
  EXPECT_EQ(*LoopbackRig::C(c).FindPlayer(2)->properties.at("score").As<int32_t>(), 40);
  EXPECT_EQ(LoopbackRig::C(c).LocalPlayerId(), 4);  // ids are never reused
}

TEST(RoomScenario, TheMastersSceneLoadIsTakenByEveryClientBeforeLaterCalls) {
  LoopbackRig rig;
  App& a = rig.Add("a");
  App& b = rig.Add("b");
  for (App* app : {&a, &b}) {
    app->Scenes().Register("Menu", nullptr);
    app->Scenes().Register("Maze", [](App& x, Scene&) {
      GameObject& go = x.CreateGameObject("Lift");
      // Scene objects get their view ids locally as the scene is built. Every client must build
      // the scene in the same order, or one id would mean different objects on different clients.
      go.AddComponent<net::ReplicatedView>().SetSceneViewId(net::RoomService::Of(x).NextSceneViewId());
      go.AddComponent<Probe>();
    });
    app->Scenes().LoadScene("Menu");
  }
  rig.Tick();
  ASSERT_TRUE(rig.Create(a, "room"));
  ASSERT_TRUE(rig.Join(b, "room"));
  ASSERT_TRUE(LoopbackRig::S(a).LoadLevel("Maze"));
  a.Tick();  // the master's scene is there
  // View 1 is the Lift, the first and only scene view of Maze. The call is sent right behind the
  // load, while b is still in Menu.
  LoopbackRig::S(a).FindView(1)->RPC("RpcNote", Target::Others, std::string("after load"));
  a.Tick();
  b.Tick();  // the load notice pauses delivery; the call waits for the new scene
  b.Tick();
  EXPECT_EQ(b.Scenes().ActiveScene()->name(), "Maze");
  EXPECT_EQ(LoopbackRig::SeenBy(b).Only("RpcNote"), (std::vector<std::string>{"RpcNote:1:1:after load"}));
  // A call handed out before b had the scene would find no view 1 and leave this line in the log.
  EXPECT_FALSE(b.Log().Contains("unknown view"));
  EXPECT_FALSE(LoopbackRig::S(b).LoadLevel("Menu"));  // not the master
}

// A client without a server plays on its own embedded service; other clients
// of the process meet it there through SameServiceConfig, and the service
// stays up for them when the first client goes.
TEST(RoomScenario, ClientsMeetOnTheFirstClientsEmbeddedServiceWhichOutlivesIt) {
  auto host = std::make_unique<App>(AppConfig{.name = "host", .seed = 1u});
  host->SetFixedFrameTime(0.02f);
  // The default config names neither a server nor a loopback, which is what makes the host start
  // an embedded service.
  net::RoomService& hostService = host->Services().Emplace<net::RoomService>(*host, net::RoomServiceConfig{});
  net::RoomServiceConfig shared = hostService.SameServiceConfig();
  ASSERT_NE(shared.sharedLoopback, nullptr);
  EXPECT_EQ(hostService.SameServiceConfig().sharedLoopback, shared.sharedLoopback) << "one embedded service";

  std::vector<std::unique_ptr<App>> bots;
  for (int i = 0; i < 2; ++i) {
    bots.push_back(std::make_unique<App>(AppConfig{.name = fmt::format("bot{}", i), .seed = 2u + i}));
    bots.back()->SetFixedFrameTime(0.02f);
    bots.back()->Services().Emplace<net::RoomService>(*bots.back(), shared);
  }
  // Were this copy kept, it would hold the service up by itself, and the test would pass even if
  // the bots held nothing.
  shared = {};  // the clients hold the service now
  auto tick = [&](int frames) {
    for (int f = 0; f < frames; ++f) {
      // The host is null once it has been reset, and the same lambda goes on ticking the bots
      // alone.
      if (host) host->Tick();
      for (auto& b : bots) b->Tick();
    }
  };
  auto C = [](App& app) -> rooms::Client& { return net::RoomService::Of(app).Client(); };
  ASSERT_TRUE(hostService.Connect());
  for (auto& b : bots) ASSERT_TRUE(net::RoomService::Of(*b).Connect());
  tick(10);
  ASSERT_TRUE(C(*host).CreateRoom("alone", {}));
  tick(10);
  for (auto& b : bots) ASSERT_TRUE(C(*b).JoinRoom("alone"));
  tick(10);
  EXPECT_EQ(C(*host).Players().size(), 3u);
  for (auto& b : bots) EXPECT_TRUE(C(*b).InRoom());

  // The host goes: the others stay in the room, one of them its master now.
  host.reset();
  tick(20);
  ASSERT_TRUE(C(*bots[0]).InRoom());
  EXPECT_EQ(C(*bots[0]).Players().size(), 2u);
  // Which of the two bots takes over is left open; it only matters that the room has a master
  // again.
  EXPECT_TRUE(C(*bots[0]).IsMaster() || C(*bots[1]).IsMaster());
}

TEST(RoomScenario, SameServiceConfigKeepsAServerOrALoopbackAsItIs) {
  rooms::LoopbackNetwork network;
  App a(AppConfig{.name = "a", .seed = 1u});
  net::RoomServiceConfig withLoopback;
  withLoopback.loopback = &network;
  // Neither service is ever connected in this test. Only the config handed back is looked at, so
  // no server has to be listening.
  auto sameLoopback = a.Services().Emplace<net::RoomService>(a, withLoopback).SameServiceConfig();
  EXPECT_EQ(sameLoopback.loopback, &network);
  // Null here means that no embedded service was started beside the loopback that was given.
  EXPECT_EQ(sameLoopback.sharedLoopback, nullptr);
  App b(AppConfig{.name = "b", .seed = 2u});
  net::RoomServiceConfig withServer;
  withServer.server = "127.0.0.1:7777";
  auto sameServer = b.Services().Emplace<net::RoomService>(b, withServer).SameServiceConfig();
  EXPECT_EQ(sameServer.server, "127.0.0.1:7777");
  EXPECT_EQ(sameServer.sharedLoopback, nullptr);
}

}  // namespace
}  // namespace doz::test
