// State streams over the loopback: one message per send tick for all of a
// client's changed views, nothing for still ones, late joiners and a new
// master, and combined states that must not be applied.
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>

#include "engine/net/TransformStream.h"
#include "engine/net/ViewStateBatch.h"
#include "rooms/Batch.h"
#include "tests/rooms/NetFixture.h"

namespace doz::test {
namespace {

// A view whose one stream carries `bytes` bytes, all of them `fill`.
class Blob : public Component {
 public:
  // One state of this size fits a datagram but two together do not, which the several-pieces test
  // depends on.
  size_t bytes = 900;
  uint8_t fill = 1;
  // Empty until the first state has been read, so a test can tell "nothing arrived" from "arrived
  // with the wrong bytes".
  std::optional<rooms::Bytes> read;
  void Awake() override {
    // The ReplicatedView must already be on the object, so the Blob template adds it before this
    // component.
    GetComponent<net::ReplicatedView>()->AddStream(
        [this](rooms::ByteWriter& w) {
          for (size_t i = 0; i < bytes; ++i) w.U8(fill);
        },
        [this](rooms::ByteReader& r) {
          // Collected in a local and assigned whole, so a newer state replaces the older one
          // instead of growing it.
          rooms::Bytes got;
          while (!r.AtEnd()) got.push_back(r.U8());
          read = got;
          return true;
        });
  }
};

// Adds a client with a fixed frame of 0.02 s, so the default rate of 10 sends a second means one
// send tick every five frames. A `refresh` of 0 turns off the periodic resend of unchanged states.
App& AddClient(LoopbackRig& rig, const std::string& name, float sendRate = 10, float refresh = 0) {
  // The seed grows with the number of clients already in the rig: the first gets 7, the second 8.
  auto app = std::make_unique<App>(AppConfig{.name = name, .seed = 7u + rig.apps.size()});
  app->SetFixedFrameTime(0.02f);
  net::RoomServiceConfig config;
  config.loopback = &rig.network;
  config.sendRate = sendRate;
  config.stateRefreshSeconds = refresh;
  app->Services().Emplace<net::RoomService>(*app, config);
  RegisterProbe(*app);
  app->Templates().Register(
      "Mover",
      [](App& x) -> GameObject& {
        GameObject& go = x.CreateGameObject("Mover");
        go.AddComponent<net::ReplicatedView>();
        go.AddComponent<net::TransformStream>();
        return go;
      },
      SpawnRule::Anyone());
  app->Templates().Register(
      "Blob",
      [](App& x) -> GameObject& {
        GameObject& go = x.CreateGameObject("Blob");
        go.AddComponent<net::ReplicatedView>();
        go.AddComponent<Blob>();
        return go;
      },
      SpawnRule::Anyone());
  rig.apps.push_back(std::move(app));
  // The App lives behind its own pointer, so this reference stays valid when later clients are
  // added to the rig.
  return *rig.apps.back();
}

ViewId IdOf(GameObject* go) { return go->GetComponent<net::ReplicatedView>()->Id(); }

// The last state a client read for a view (where its copy is heading); null before any.
std::optional<Vec3> TargetOn(App& app, ViewId id) {
  net::ReplicatedView* v = LoopbackRig::S(app).FindView(id);
  auto* stream = v ? v->GetComponent<net::TransformStream>() : nullptr;
  // A view the client does not have, or one without a TransformStream, gives the same empty answer
  // as one that has read nothing yet.
  if (!stream || !stream->HasTarget()) return std::nullopt;
  return stream->TargetPosition();
}

// A running count of messages, whatever number of views each one carries; tests compare two
// readings of it.
uint64_t SentBy(App& app) { return LoopbackRig::S(app).Traffic().messagesOut; }

// Six views owned by the player and three room objects share each message. With one message per
// view, ten send ticks would make 90 messages instead of about ten.
TEST(StateStreamScenario, OneMessagePerSendTickCarriesEveryChangedViewAndStillOnesSendNothing) {
  LoopbackRig rig;
  App& a = AddClient(rig, "a", 10, 1.0f);
  App& b = AddClient(rig, "b");
  ASSERT_TRUE(rig.Create(a, "room"));
  ASSERT_TRUE(rig.Join(b, "room"));
  std::vector<GameObject*> movers;
  for (int i = 0; i < 6; ++i) movers.push_back(LoopbackRig::S(a).Instantiate("Mover", Vec3(0), Quat(1, 0, 0, 0)));
  for (int i = 0; i < 3; ++i)
    movers.push_back(LoopbackRig::S(a).InstantiateRoomObject("Mover", Vec3(0), Quat(1, 0, 0, 0)));
  // Lets the creation messages and first states go out before counting starts.
  rig.Tick(10);

  // A second of everything moving: ten sends, not ten per view.
  uint64_t before = SentBy(a);
  for (int f = 0; f < 50; ++f) {
    // Each mover keeps its own y, so a state applied to the wrong view fails the comparison below.
    // After the last frame mover 4 stands at (0.49, 4, 0).
    for (size_t i = 0; i < movers.size(); ++i)
      movers[i]->transform().SetPosition(Vec3(0.01f * f, static_cast<float>(i), 0));
    rig.Tick();
  }
  uint64_t sent = SentBy(a) - before;
  // Fifty frames hold ten send ticks; one either way allows for where the window starts between
  // two ticks.
  EXPECT_GE(sent, 9u);
  EXPECT_LE(sent, 11u);
  // Six frames are one more than the send interval, so a send tick is sure to fall among them.
  rig.Tick(6);  // the last positions go out
  for (size_t i = 0; i < movers.size(); ++i) {
    std::optional<Vec3> got = TargetOn(b, IdOf(movers[i]));
    ASSERT_TRUE(got) << "view " << i;
    EXPECT_EQ(*got, movers[i]->transform().position()) << "view " << i;
  }

  // Everything still: nothing until the refresh, which then sends them all once.
  before = SentBy(a);
  // 35 frames are 0.7 s, still short of the one-second refresh.
  rig.Tick(35);
  EXPECT_EQ(SentBy(a) - before, 0u);
  // `before` is not read again, so the count covers all 60 frames: 1.2 s has room for one refresh
  // but not for two.
  rig.Tick(25);
  EXPECT_EQ(SentBy(a) - before, 1u);
}

TEST(StateStreamScenario, StatesTooBigForOneDatagramGoInSeveralPiecesAndAllArrive) {
  LoopbackRig rig;
  App& a = AddClient(rig, "a");
  App& b = AddClient(rig, "b");
  ASSERT_TRUE(rig.Create(a, "room"));
  ASSERT_TRUE(rig.Join(b, "room"));
  std::vector<GameObject*> blobs;
  // Fills of 10, 11 and 12 make the three blobs distinguishable; adding 100 later still fits in a
  // byte.
  for (uint8_t i = 0; i < 3; ++i) {
    blobs.push_back(LoopbackRig::S(a).Instantiate("Blob", Vec3(0), Quat(1, 0, 0, 0)));
    blobs.back()->GetComponent<Blob>()->fill = static_cast<uint8_t>(10 + i);
  }
  rig.Tick(10);
  uint64_t before = SentBy(a);
  // The new fill makes every state differ from the one last sent, so all three are due at the next
  // send tick.
  for (GameObject* blob : blobs) blob->GetComponent<Blob>()->fill += 100;
  rig.Tick(5);  // one send tick
  // Two 900-byte states do not fit one datagram together.
  EXPECT_EQ(SentBy(a) - before, 3u);
  // Gives the pieces time to be delivered and read on the other client.
  rig.Tick(2);
  for (GameObject* blob : blobs) {
    Blob* copy = LoopbackRig::S(b).FindView(IdOf(blob))->gameObject().GetComponent<Blob>();
    ASSERT_TRUE(copy->read);
    // Comparing all 900 bytes shows that no state was cut short or mixed with another blob's.
    EXPECT_EQ(*copy->read, rooms::Bytes(900, blob->GetComponent<Blob>()->fill));
  }
  // Guards the premise of the count above: with a limit of 1800 bytes or more, two states could
  // share a message, and the build stops here first.
  static_assert(2 * 900 > rooms::kStateBatchBytes);
}

// No refresh at all: the newcomer's arrival alone brings the states of things that stopped long ago.
TEST(StateStreamScenario, ALateJoinerGetsTheCurrentStateOfObjectsThatNoLongerMove) {
  LoopbackRig rig;
  App& a = AddClient(rig, "a");
  App& c = AddClient(rig, "c");
  ASSERT_TRUE(rig.Create(a, "room"));
  GameObject* own = LoopbackRig::S(a).Instantiate("Mover", Vec3(0), Quat(1, 0, 0, 0));
  GameObject* room = LoopbackRig::S(a).InstantiateRoomObject("Mover", Vec3(0), Quat(1, 0, 0, 0));
  // Both objects are created at the origin and moved afterwards, so the creation data alone cannot
  // satisfy the checks.
  own->transform().SetPosition(Vec3(3, 0, 4));
  room->transform().SetPosition(Vec3(-2, 1, 0));
  // Two seconds pass before the newcomer joins, so the sends caused by the moves are long over.
  rig.Tick(100);
  ASSERT_TRUE(rig.Join(c, "room"));
  rig.Tick(20);
  EXPECT_EQ(TargetOn(c, IdOf(own)), Vec3(3, 0, 4));
  EXPECT_EQ(TargetOn(c, IdOf(room)), Vec3(-2, 1, 0));
  GameObject& copy = LoopbackRig::S(c).FindView(IdOf(own))->gameObject();
  // The target only shows that the state arrived; this checks that the visible copy has also
  // reached it.
  EXPECT_NEAR(glm::distance(copy.transform().position(), Vec3(3, 0, 4)), 0.0f, 0.01f);
}

TEST(StateStreamScenario, AfterTheMasterLeavesTheNewMasterStreamsTheRoomObjects) {
  LoopbackRig rig;
  App& a = AddClient(rig, "a");
  App& b = AddClient(rig, "b");
  App& c = AddClient(rig, "c");
  ASSERT_TRUE(rig.Create(a, "room"));
  ASSERT_TRUE(rig.Join(b, "room"));
  ASSERT_TRUE(rig.Join(c, "room"));
  GameObject* zombie = LoopbackRig::S(a).InstantiateRoomObject("Mover", Vec3(0), Quat(1, 0, 0, 0));
  // The id outlives the creator's stay: once it has left, the object is found by this id on the
  // other clients.
  ViewId id = IdOf(zombie);
  zombie->transform().SetPosition(Vec3(1, 0, 1));
  rig.Tick(10);
  ASSERT_EQ(TargetOn(c, id), Vec3(1, 0, 1));
  LoopbackRig::C(a).LeaveRoom();
  // The new position must be set only after b has become master, because only then does b control
  // the room object.
  ASSERT_TRUE(rig.TickUntil([&] { return LoopbackRig::C(b).IsMaster(); }));
  GameObject& onB = LoopbackRig::S(b).FindView(id)->gameObject();
  onB.transform().SetPosition(Vec3(7, 0, 2));
  rig.Tick(10);
  EXPECT_EQ(TargetOn(c, id), Vec3(7, 0, 2));
  EXPECT_EQ(onB.transform().position(), Vec3(7, 0, 2));  // the new master's copy is not pulled back
  // This line would show that c still took b for a player without control over the object when b's
  // states came in.
  EXPECT_FALSE(c.Log().Contains("does not control"));
}

// Builds a state as TransformStream reads it: three floats of position and four of identity
// rotation, 28 bytes in all.
rooms::Bytes TransformState(Vec3 p) {
  rooms::Bytes out;
  rooms::ByteWriter w(out);
  for (float f : {p.x, p.y, p.z, 1.0f, 0.0f, 0.0f, 0.0f}) w.F32(f);
  w.Finish();
  return out;
}

// A hostile client's hand-made combined states: what reads is applied to the
// views it names and controls, nothing else moves, every refusal has its line.
TEST(StateStreamScenario, BadCombinedStatesAreLoggedAndSkippedNeverAppliedToAnotherView) {
  LoopbackRig rig;
  App& a = AddClient(rig, "a");
  App& h = AddClient(rig, "h", 0);  // sends no states of its own: only the forged ones
  App& b = AddClient(rig, "b");
  ASSERT_TRUE(rig.Create(a, "room"));
  // The join order matters: h comes second and is therefore the "player 2" of the expected log
  // lines.
  ASSERT_TRUE(rig.Join(h, "room"));
  ASSERT_TRUE(rig.Join(b, "room"));
  b.Log().SetLevel(LogLevel::Debug);
  ViewId A = IdOf(LoopbackRig::S(a).Instantiate("Mover", Vec3(0), Quat(1, 0, 0, 0)));
  ViewId R = IdOf(LoopbackRig::S(a).InstantiateRoomObject("Mover", Vec3(0), Quat(1, 0, 0, 0)));
  ViewId H = IdOf(LoopbackRig::S(h).Instantiate("Mover", Vec3(0), Quat(1, 0, 0, 0)));
  ViewId H2 = IdOf(LoopbackRig::S(h).Instantiate("Mover", Vec3(0), Quat(1, 0, 0, 0)));
  rig.Tick(10);
  // Views A and R start with a known target. H and H2 have none on b until a case moves them,
  // since h streams nothing.
  ASSERT_EQ(TargetOn(b, A), Vec3(0));
  ASSERT_EQ(TargetOn(b, R), Vec3(0));

  using Entries = std::vector<std::pair<ViewId, rooms::Bytes>>;
  // One forged message and its expected effect on b. Views not listed in `moved` must keep their
  // earlier target, and an empty `lines` leaves the log unchecked.
  struct Case {
    const char* what;
    // The view the message is sent under; its first entry must name the same view or the whole
    // message is dropped.
    ViewId addressedTo;
    Entries entries;
    rooms::Bytes tail;  // raw bytes after the entries
    std::vector<ViewId> moved;
    std::vector<std::string> lines;
  };
  const Vec3 to(9, 9, 9);
  // The cases separate two outcomes. Broken framing or a wrong first view drops the whole message,
  // even when an entry before the fault was good. An unknown view, a view of somebody else or an
  // unreadable state costs only that entry, and the ones behind it are still applied.
  std::vector<Case> cases = {
      {"truncated after a good entry",
       H,
       {{H, TransformState(to)}},
       {1, 2, 3},
       {},
       {"State message from player 2 dropped: entry 1: truncated view id"}},
      {"a view that does not exist",
       H,
       {{H, TransformState(to)}, {999999, TransformState(to)}},
       {},
       {H},
       {"State of unknown view 999999 from player 2 skipped"}},
      {"the master's own view and a room object",
       H,
       {{H2, TransformState(to)}, {A, TransformState(to)}, {R, TransformState(to)}},
       {},
       {},
       {fmt::format("State message from player 2 dropped: it is addressed to view {} but starts with view {}", H, H2)}},
      {"another's views behind its own",
       H,
       {{H, TransformState(to)}, {A, TransformState(to)}, {R, TransformState(to)}, {H2, TransformState(to)}},
       {},
       {H, H2},
       {fmt::format("State of view {} (Mover) from player 2 skipped: that player does not control it", A),
        fmt::format("State of view {} (Mover) from player 2 skipped: that player does not control it", R)}},
      {"a state its reader refuses",
       H,
       {{H, {1, 2, 3, 4, 5}}, {H2, TransformState(to)}},
       {},
       {H2},
       {fmt::format("State of view {} from player 2 does not read: message truncated", H)}},
      {"addressed to a view it does not control", A, {{A, TransformState(to)}}, {}, {}, {}},
  };
  float step = 1;
  for (const Case& c : cases) {
    // Every case moves toward a fresh place, so a stale success cannot pass for this one.
    Vec3 place = to * step;
    step += 1;
    rooms::Bytes batch;
    for (const auto& [id, state] : c.entries) {
      // A size of 28 marks a well-formed state, which is rebuilt for this case's place; the
      // five-byte one goes out untouched.
      rooms::Bytes s = state.size() == 28 ? TransformState(place) : state;
      net::AppendViewState(batch, id, s);
    }
    batch.insert(batch.end(), c.tail.begin(), c.tail.end());
    std::map<ViewId, std::optional<Vec3>> before;
    // Taken anew for each case because earlier ones leave their mark: the second moves H to (18,
    // 18, 18), and the third must leave it there.
    for (ViewId v : {A, R, H, H2}) before[v] = TargetOn(b, v);
    // Otherwise a line logged by an earlier case could satisfy this one.
    b.Log().ClearCaptured();
    // Goes straight through the room client, past the view streams that would build only proper
    // messages.
    LoopbackRig::C(h).SendState(c.addressedTo, batch);
    rig.Tick(3);
    for (ViewId v : {A, R, H, H2}) {
      bool shouldMove = std::find(c.moved.begin(), c.moved.end(), v) != c.moved.end();
      EXPECT_EQ(TargetOn(b, v), shouldMove ? std::optional<Vec3>(place) : before[v]) << c.what << ": view " << v;
    }
    for (const std::string& line : c.lines) EXPECT_TRUE(b.Log().Contains(line)) << c.what << ": " << line;
    // A refused message must not cost the receiver its place in the room.
    EXPECT_TRUE(LoopbackRig::C(b).InRoom()) << c.what;
  }
}

}  // namespace
}  // namespace doz::test
