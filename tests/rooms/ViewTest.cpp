// The replicated view: typed calls, the no-room command rule, state streams.
#include "engine/net/TransformStream.h"
#include "session/WireTypes.h"
#include "tests/rooms/NetFixture.h"

namespace doz::test {
namespace {

using rooms::Target;

// Four calls leave a and just the first fits a handler taking an int and a float. The refusals are
// looked for in b's log, since it is the receiving end that checks a call against its handler.
TEST(ReplicatedView, CallsOfTheWrongCountOrTypesAreRefusedWithALine) {
  LoopbackRig rig;
  App& a = rig.Add("a");
  App& b = rig.Add("b");
  ASSERT_TRUE(rig.Create(a, "room"));
  ASSERT_TRUE(rig.Join(b, "room"));
  auto* view = LoopbackRig::S(a).Instantiate("Probe", Vec3(0), Quat(1, 0, 0, 0))->GetComponent<net::ReplicatedView>();
  rig.Tick(2);
  view->RPC("RpcTyped", Target::Others, 7, 2.5f);
  view->RPC("RpcTyped", Target::Others, 7);
  view->RPC("RpcTyped", Target::Others, 2.5f, 7);
  view->RPC("RpcMissing", Target::Others);
  rig.Tick(2);
  // Comparing the whole list proves two things: the good call arrived once, and neither the short
  // call nor the swapped one reached the handler.
  EXPECT_EQ(LoopbackRig::SeenBy(b).Only("RpcTyped"),
            (std::vector<std::string>{fmt::format("RpcTyped:{}:7:2.5", view->Id())}));
  // The expected texts spell out view 100001 and player 1, so they hold only while a is the first
  // into the room and this is its first view. Another Instantiate before it would change the
  // number.
  Logger& log = b.Log();
  EXPECT_TRUE(log.Contains("RPC \"RpcTyped\" on view 100001 from player 1 refused: expects 2 argument(s), got 1"));
  EXPECT_TRUE(log.Contains("refused: argument 0 should be int, got float"));
  EXPECT_TRUE(log.Contains("RPC \"RpcMissing\" has no handler on view 100001"));
}

// What one call costs shows on both ends: one more message out at the
// sender and one more in at the receiver, of the same size.
TEST(ReplicatedView, TrafficCountsEveryMessageBothWays) {
  LoopbackRig rig;
  App& a = rig.Add("a");
  App& b = rig.Add("b");
  ASSERT_TRUE(rig.Create(a, "room"));
  ASSERT_TRUE(rig.Join(b, "room"));
  auto* view = LoopbackRig::S(a).Instantiate("Probe", Vec3(0), Quat(1, 0, 0, 0))->GetComponent<net::ReplicatedView>();
  rig.Tick(3);
  // Both snapshots are taken after three ticks, when joining and spawning have already been
  // counted. The differences below then hold the one call alone; anything else sent in the next
  // two ticks would break the exact count of 1.
  net::TrafficStats sentBefore = LoopbackRig::S(a).Traffic(), gotBefore = LoopbackRig::S(b).Traffic();
  EXPECT_GT(sentBefore.messagesOut, 0u);
  EXPECT_GT(gotBefore.bytesIn, 0u);
  view->RPC("RpcNote", Target::Others, std::string(100, 'x'));
  rig.Tick(2);
  net::TrafficStats sent = LoopbackRig::S(a).Traffic(), got = LoopbackRig::S(b).Traffic();
  EXPECT_EQ(sent.messagesOut - sentBefore.messagesOut, 1u);
  EXPECT_EQ(got.messagesIn - gotBefore.messagesIn, 1u);
  // The string alone is 100 bytes, so this is a lower bound that leaves the size of the framing
  // open.
  EXPECT_GE(sent.bytesOut - sentBefore.bytesOut, 100u);
  EXPECT_GE(got.bytesIn - gotBefore.bytesIn, 100u);
}

TEST(ReplicatedView, CustomTypesTravelAndABadReadDropsTheCall) {
  LoopbackRig rig;
  App& a = rig.Add("a");
  App& b = rig.Add("b");
  // Both ends need the types: a to write a RoomInfo, b to read it back.
  for (App* app : {&a, &b}) RegisterWireTypes(LoopbackRig::S(*app).Types());
  ASSERT_TRUE(rig.Create(a, "room"));
  ASSERT_TRUE(rig.Join(b, "room"));
  auto* sent = LoopbackRig::S(a).Instantiate("Probe", Vec3(0), Quat(1, 0, 0, 0))->GetComponent<net::ReplicatedView>();
  rig.Tick(2);
  std::vector<RoomInfo> got;
  // The handler goes on b's copy of the view, which exists only once the ticks above have
  // delivered the spawn.
  LoopbackRig::S(b)
      .FindView(sent->Id())
      ->On<std::vector<RoomInfo>, Vec3>("RpcBuild", net::SenderRule::Anyone("the test's own call"),
                                        [&](std::vector<RoomInfo> rooms, Vec3) { got = rooms; });
  // One entry has its fields filled in and the other is left at its defaults, so both must survive
  // the trip.
  std::vector<RoomInfo> rooms = {RoomInfo{{1, 2}, {3, 4}, 2, 100002, true, {5, 6}}, RoomInfo{}};
  sent->RPC("RpcBuild", Target::Others, rooms, Vec3(1, 2, 3));
  // A forged short RoomInfo: the reader refuses it, so the whole call is dropped.
  LoopbackRig::C(a).Rpc(sent->Id(), "RpcBuild", Target::Others, -1,
                        {rooms::Value(rooms::ValueArray{rooms::Value(rooms::CustomValue{'R', rooms::Bytes(20)})}),
                         LoopbackRig::S(a).Types().Make(Vec3(0))});
  rig.Tick(2);
  // This also shows that the forged call never ran: it came second and carried a single element,
  // so it would have replaced the two stored here.
  EXPECT_EQ(got, rooms);
  EXPECT_TRUE(b.Log().Contains("custom 'R' of 20 bytes does not read"));
}

// With no room, RPC and Command part ways: RPC returns false and runs nothing, while Command runs
// the handler on the caller itself, even with Target::Others.
TEST(ReplicatedView, InNoRoomACommandAppliesHereAndTheClientCountsAsMaster) {
  LoopbackRig rig;
  App& a = rig.Add("a");
  auto& s = LoopbackRig::S(a);
  EXPECT_TRUE(s.CountsAsMaster());
  auto* view = s.InstantiateRoomObject("Probe", Vec3(0), Quat(1, 0, 0, 0))->GetComponent<net::ReplicatedView>();
  EXPECT_TRUE(view->IsMine());
  EXPECT_FALSE(view->RPC("RpcNote", Target::Others, std::string("sent")));  // nothing to send to
  EXPECT_TRUE(view->Command("RpcNote", Target::Others, std::string("local")));
  // Only the "local" entry may appear; a "sent" one would mean that the failed RPC had also been
  // applied here.
  EXPECT_EQ(LoopbackRig::SeenBy(a).Only("RpcNote"),
            (std::vector<std::string>{fmt::format("RpcNote:{}:-1:local", view->Id())}));
  EXPECT_TRUE(s.Destroy(view->gameObject()));
}

TEST(ReplicatedView, TheTransformStreamMovesCopiesAndIgnoresNonControllers) {
  LoopbackRig rig;
  App& a = rig.Add("a");
  App& b = rig.Add("b");
  // Both apps register the template, because b has to build its own copy when a's spawn arrives.
  for (App* app : {&a, &b})
    app->Templates().Register(
        "Mover",
        [](App& x) -> GameObject& {
          GameObject& go = x.CreateGameObject("Mover");
          go.AddComponent<net::ReplicatedView>();
          go.AddComponent<net::TransformStream>();
          return go;
        },
        SpawnRule::Anyone());
  ASSERT_TRUE(rig.Create(a, "room"));
  ASSERT_TRUE(rig.Join(b, "room"));
  GameObject* mine = LoopbackRig::S(a).Instantiate("Mover", Vec3(0), Quat(1, 0, 0, 0));
  rig.Tick(2);
  ViewId id = mine->GetComponent<net::ReplicatedView>()->Id();
  mine->transform().SetPosition(Vec3(3, 0, 4));
  // Thirty ticks give the copy time to come within 0.01 of the new position.
  rig.Tick(30);
  GameObject& copy = LoopbackRig::S(b).FindView(id)->gameObject();
  EXPECT_NEAR(copy.transform().position().x, 3.0f, 0.01f);
  EXPECT_NEAR(copy.transform().position().z, 4.0f, 0.01f);
  // The copy's own moves are not streamed back.
  copy.transform().SetPosition(Vec3(-9, 0, 0));
  rig.Tick(30);
  // Had b streamed its move, x here would have gone from 3 towards -9.
  EXPECT_NEAR(mine->transform().position().x, 3.0f, 0.01f);
}

TEST(ReplicatedView, SceneViewIdsAreFixedAndNeverShared) {
  LoopbackRig rig;
  App& a = rig.Add("a");
  auto& s = LoopbackRig::S(a);
  GameObject& one = a.CreateGameObject("one");
  one.AddComponent<net::ReplicatedView>().SetSceneViewId(5);
  GameObject& two = a.CreateGameObject("two");
  two.AddComponent<net::ReplicatedView>().SetSceneViewId(5);
  // The first holder keeps the id: the second claim is logged and leaves the lookup unchanged.
  EXPECT_EQ(s.FindView(5), one.GetComponent<net::ReplicatedView>());
  EXPECT_TRUE(a.Log().Contains("View id 5 of two is already used by one"));
  // kViewIdsPerPlayer is itself out of range for a scene view, so this tries the upper limit.
  two.GetComponent<net::ReplicatedView>()->SetSceneViewId(rooms::kViewIdsPerPlayer);
  EXPECT_TRUE(a.Log().Contains("outside 1..99999"));
}

}  // namespace
}  // namespace doz::test
