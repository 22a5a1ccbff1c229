// Seats held after a drop and the return to them: client cores over the
// loopback with one clock for the node and the clients, and a RoomService
// whose game objects stay while its connection is restored.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "rooms/Client.h"
#include "rooms/Loopback.h"
#include "tests/rooms/NetFixture.h"

namespace rooms {
namespace {

// Turns callbacks into short strings in order of arrival, so that a test can compare a whole
// sequence and notice an extra or misplaced event as well as a missing one.
struct Seen : ClientListener {
  std::vector<std::string> events;
  std::string lastFailure;
  void OnJoinedRoom() override { events.push_back("joined"); }
  void OnLeftRoom() override { events.push_back("leftroom"); }
  void OnDisconnected(DisconnectCause c) override { events.push_back(fmt::format("disconnected:{}", CauseName(c))); }
  void OnJoinRoomFailed(int16_t code, const std::string& text) override {
    events.push_back(fmt::format("joinFailed:{}", code));
    // The text stays out of the event list because tests look for a part of it, while events are
    // compared whole.
    lastFailure = text;
  }
  void OnPlayerEntered(const PlayerRecord& p) override { events.push_back(fmt::format("entered:{}", p.id)); }
  void OnPlayerLeft(const PlayerRecord& p) override { events.push_back(fmt::format("left:{}", p.id)); }
  void OnPlayerReconnecting(const PlayerRecord& p) override { events.push_back(fmt::format("away:{}", p.id)); }
  void OnPlayerReturned(const PlayerRecord& p) override { events.push_back(fmt::format("back:{}", p.id)); }
  void OnMasterSwitched(int32_t id) override { events.push_back(fmt::format("master:{}", id)); }
  void OnReconnecting(uint32_t attempt) override { events.push_back(fmt::format("attempt:{}", attempt)); }
  void OnRejoined() override { events.push_back("rejoined"); }
  void OnPlayerPropertiesChanged(const PlayerRecord& p, const PropertyTable&) override {
    events.push_back(fmt::format("props:{}", p.id));
  }
  void OnInstantiate(const Message& m) override { events.push_back(fmt::format("create:{}", m.viewId)); }
  void OnDestroy(int32_t, int32_t viewId) override { events.push_back(fmt::format("destroy:{}", viewId)); }
  void OnRpc(const Message& m) override { events.push_back(fmt::format("rpc:{}", m.name)); }
  // Compares whole strings: "create:" alone does not find "create:200001".
  size_t Count(const std::string& e) const { return std::count(events.begin(), events.end(), e); }
  bool Saw(const std::string& e) const { return Count(e) > 0; }
};

struct Peer {
  // Must precede the client, which is built with a reference to it and is destroyed before it.
  Seen seen;
  Client client;
  explicit Peer(ClientConfig config) : client(std::move(config), seen) {}
};

// What a client knows of the roster: ids, reconnecting marks and properties.
std::string Roster(const Client& c) {
  std::string out;
  for (const PlayerRecord& p : c.Players()) {
    // A "~" after the id marks a player whose seat is held. A property that is not an int32 prints
    // as -1. Players and properties appear in the order the client holds them, so equal strings
    // also mean equal order.
    out += fmt::format("{}{}", p.id, p.reconnecting ? "~" : "");
    for (auto& [k, v] : p.properties) out += fmt::format(" {}={}", k, v.As<int32_t>() ? *v.As<int32_t>() : -1);
    out += ";";
  }
  return out;
}

class Rejoin : public ::testing::Test {
 public:
  // The only time the node and the clients of this fixture know. Their clock functions read it
  // through the fixture at each call, so changing it moves both sides together.
  double now = 1000;
  std::vector<std::string> serverLog;
  std::unique_ptr<LoopbackNetwork> net;
  std::vector<std::unique_ptr<Peer>> peers;

  void SetUp() override { Reset(); }
  void Reset() {
    // The clients go before the network they are connected to is replaced. The member order gives
    // the same sequence when the fixture is destroyed.
    peers.clear();
    ServerConfig c;
    c.rejoinSeconds = 30;
    c.log = [this](LogLevel, std::string_view t) { serverLog.emplace_back(t); };
    c.clock = [this] { return now; };
    net = std::make_unique<LoopbackNetwork>(std::move(c));
    // Cleared after the network is built, so that counts start from an empty log whatever
    // construction wrote.
    serverLog.clear();
  }
  ClientConfig Config() {
    ClientConfig c{"test", "eu", {}, {}};
    c.clock = [this] { return now; };
    return c;
  }
  Peer& Add() {
    peers.push_back(std::make_unique<Peer>(Config()));
    // The peer is held by pointer, so the reference survives growth of the vector, but not the
    // erasure of that peer.
    Peer& p = *peers.back();
    EXPECT_TRUE(p.client.Connect(net->CreateTransport()));
    Pump();
    return p;
  }
  Peer& InRoom(const std::string& room) {
    Peer& p = Add();
    // A negative master id means that the room does not exist yet. The first call for a name
    // therefore creates the room and later ones join it, which gives the players ids 1, 2, 3 in
    // order of the calls.
    if (net->Server().MasterOf(room) < 0)
      EXPECT_TRUE(p.client.CreateRoom(room, {}));
    else
      EXPECT_TRUE(p.client.JoinRoom(room));
    Pump();
    EXPECT_TRUE(p.client.InRoom());
    return p;
  }
  // Exchanges messages without moving the clock. Several rounds let a request, its answer and the
  // events it causes for the other clients get through.
  void Pump(int rounds = 3) {
    for (int i = 0; i < rounds; ++i)
      for (auto& p : peers) p->client.Service();
  }
  // The clock moves on in steps, every client serviced at each.
  void Advance(double seconds, double step = 0.05) {
    // Small steps let timers on both sides fire in their order instead of all at once after one
    // jump. Two seconds at 0.05 are about 40 steps; the 31 seconds at 0.5 used further down are
    // 62.
    for (double t = 0; t < seconds; t += step) {
      now += step;
      Pump(1);
    }
    Pump();
  }
  ConnId ConnOf(const Peer& p) { return net->Server().ConnectionOf(p.client.RoomName(), p.client.LocalPlayerId()); }
  size_t LogCount(const std::string& part) const {
    size_t n = 0;
    // Counts the lines that contain the text, not its occurrences within a line.
    for (auto& l : serverLog) n += l.find(part) != std::string::npos;
    return n;
  }
};

TEST_F(Rejoin, ACutClientComesBackAsTheSamePlayerWithItsViewsAndPropertiesAndEveryoneAgrees) {
  Peer& a = InRoom("r");
  Peer& b = InRoom("r");
  Peer& c = InRoom("r");
  b.client.SetLocalProperties({{"score", Value(7)}});
  // The first view id of player 2 is 200001 and that of player 1 is 100001: the player id times
  // 100000 plus a running number. The checks below rely on these values.
  ASSERT_TRUE(b.client.Instantiate(b.client.AllocateViewId(), "Hunter", {}, {1, 0, 0, 0}, {}, false));
  ASSERT_TRUE(a.client.Instantiate(a.client.AllocateViewId(), "Door", {}, {1, 0, 0, 0}, {}, false));  // 100001
  Pump();
  const auto ticket = b.client.CurrentRejoinTicket();
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->playerId, 2);

  // Kept because Restore needs the same connection id again once the line is back.
  const ConnId cut = ConnOf(b);
  ASSERT_TRUE(net->Cut(cut));
  Pump();
  // The client keeps its player id while it reconnects, yet does not count as being in the room.
  // Code that tests only the id would take it for present.
  EXPECT_EQ(b.client.State(), ClientState::Reconnecting);
  EXPECT_EQ(b.client.LocalPlayerId(), 2);
  EXPECT_EQ(b.client.HeldPlayerId(), 2);
  EXPECT_FALSE(b.client.InRoom());
  EXPECT_TRUE(net->Server().IsHeld("r", 2));
  for (Peer* p : {&a, &c}) {
    EXPECT_TRUE(p->seen.Saw("away:2"));
    ASSERT_NE(p->client.FindPlayer(2), nullptr);
    EXPECT_TRUE(p->client.FindPlayer(2)->reconnecting);
  }

  // While it is away the room goes on: a creation, a destroy, a buffered call, a property.
  ASSERT_TRUE(a.client.Instantiate(a.client.AllocateViewId(), "Key", {}, {1, 0, 0, 0}, {}, false));  // 100002
  ASSERT_TRUE(a.client.Destroy(100001));
  ASSERT_TRUE(a.client.Rpc(100002, "RpcLit", Target::AllBuffered, -1, {}));
  // Sent to the others while player 2 is away and not buffered, so it must be absent from the
  // replay checked below.
  ASSERT_TRUE(a.client.Rpc(100002, "RpcUnbuffered", Target::Others, -1, {}));
  c.client.SetLocalProperties({{"score", Value(3)}});
  Advance(2);  // the attempts meet a dead line
  EXPECT_TRUE(b.seen.Saw("attempt:1"));
  EXPECT_EQ(b.client.State(), ClientState::Reconnecting);

  // Leaves only the events of the return, so that the replay can be compared as an exact list.
  b.seen.events.clear();
  net->Restore(cut);
  // With the two seconds before, eight of the thirty seconds of grace have passed, so the seat is
  // still held when an attempt gets through.
  Advance(6);
  ASSERT_TRUE(b.client.InRoom());
  EXPECT_EQ(b.client.LocalPlayerId(), 2);
  EXPECT_TRUE(b.seen.Saw("rejoined"));
  // A client that kept its state is told "rejoined"; "joined" would make its owner set up the room
  // afresh.
  EXPECT_FALSE(b.seen.Saw("joined"));
  // What it missed, in the order the room saw it; not the unbuffered call.
  std::vector<std::string> missed;
  // Picks out the replayed room actions, since attempts, roster events and property changes stand
  // in the same list.
  for (auto& e : b.seen.events)
    if (e.rfind("create:", 0) == 0 || e.rfind("destroy:", 0) == 0 || e.rfind("rpc:", 0) == 0) missed.push_back(e);
  EXPECT_EQ(missed, (std::vector<std::string>{"create:100002", "destroy:100001", "rpc:RpcLit"}));
  EXPECT_TRUE(b.seen.Saw("props:3"));
  for (Peer* p : {&a, &c}) EXPECT_TRUE(p->seen.Saw("back:2"));
  EXPECT_EQ(Roster(a.client), "1;2 score=7;3 score=3;");
  EXPECT_EQ(Roster(b.client), Roster(a.client));
  EXPECT_EQ(Roster(c.client), Roster(a.client));
  // Its view is still its own, and a new one takes a fresh id.
  ASSERT_TRUE(b.client.Destroy(200001));
  // The number of the view just destroyed is not handed out again.
  EXPECT_EQ(b.client.AllocateViewId(), 200002);
  Pump();
  EXPECT_TRUE(a.seen.Saw("destroy:200001"));
  // A refusal of the destroy would have left this line in the node's log, so its absence shows
  // that the returner still owns its view.
  EXPECT_EQ(LogCount("view 200001 is not the sender's"), 0u);
  // The token was spent and a new one handed.
  ASSERT_TRUE(b.client.CurrentRejoinTicket());
  EXPECT_NE(b.client.CurrentRejoinTicket()->token, ticket->token);
  EXPECT_EQ(net->Server().Stats().rejoins, 1u);
}

// Checks both sides of the 30 second limit: at 29 the seat is still held, at 31 the player has
// left. The node then removes its objects for the others, and the cut client gives up by itself
// and reports leaving and disconnecting once each.
TEST_F(Rejoin, PastTheGracePeriodTheCutPlayerIsALeaverAndItsObjectsGo) {
  Peer& a = InRoom("r");
  Peer& b = InRoom("r");
  ASSERT_TRUE(b.client.Instantiate(b.client.AllocateViewId(), "Hunter", {}, {1, 0, 0, 0}, {}, false));
  Pump();
  ASSERT_TRUE(net->Cut(ConnOf(b)));
  Advance(29);
  EXPECT_FALSE(a.seen.Saw("left:2"));
  Advance(2);
  EXPECT_TRUE(a.seen.Saw("left:2"));
  EXPECT_TRUE(a.seen.Saw("destroy:200001"));
  EXPECT_EQ(a.client.Players().size(), 1u);
  EXPECT_EQ(LogCount("player 2 in room 'r' did not return within 30 s"), 1u);
  EXPECT_EQ(b.client.State(), ClientState::Disconnected);
  EXPECT_EQ(b.seen.Count("leftroom"), 1u);
  EXPECT_EQ(b.seen.Count("disconnected:ClientTimeout"), 1u);
}

TEST_F(Rejoin, TheMasterDropsTheNextTakesOverOnceAndTheReturnerIsNotMasterAgain) {
  Peer& a = InRoom("r");
  Peer& b = InRoom("r");
  Peer& c = InRoom("r");
  // Drops the events of joining, so that the lists compared below begin at the cut.
  for (Peer* p : {&a, &b, &c}) p->seen.events.clear();
  const ConnId cut = ConnOf(a);
  ASSERT_TRUE(net->Cut(cut));
  Pump();
  EXPECT_EQ(b.client.MasterId(), 2);
  EXPECT_TRUE(b.client.IsMaster());
  net->Restore(cut);
  Advance(2);
  ASSERT_TRUE(a.client.InRoom());
  EXPECT_EQ(a.client.LocalPlayerId(), 1);
  EXPECT_FALSE(a.client.IsMaster());
  for (Peer* p : {&a, &b, &c}) EXPECT_EQ(p->client.MasterId(), 2);
  // The whole list is compared: one change of master, no "left:1", and no second change when
  // player 1 returns.
  for (Peer* p : {&b, &c}) EXPECT_EQ(p->seen.events, (std::vector<std::string>{"away:1", "master:2", "back:1"}));
  // The returner was away when the master changed, so it has to learn of it on its return, and
  // only once.
  EXPECT_EQ(a.seen.Count("master:2"), 1u);
  EXPECT_EQ(net->Server().MasterOf("r"), 2);
}

// Takes a valid ticket, spoils it in one respect per case and offers it from a new client. An
// empty refusal marks the case that must succeed; the others name the text expected both in the
// client's failure and in the node's log.
TEST_F(Rejoin, ARestartedClientReturnsWithItsTicketAndOnlyItsTicketHolds) {
  struct Case {
    const char* name;
    // Gets the fixture besides the ticket, because the last case spoils the clock and leaves the
    // ticket as it is.
    std::function<void(RejoinTicket&, Rejoin&)> spoil;
    std::string refusal;  // empty: taken
  };
  const std::vector<Case> cases = {
      {"its own ticket", [](RejoinTicket&, Rejoin&) {}, ""},
      {"another room", [](RejoinTicket& t, Rejoin&) { t.room = "s"; }, "the token is not that seat's"},
      {"another player", [](RejoinTicket& t, Rejoin&) { t.playerId = 1; }, "the token is not that seat's"},
      {"another client key", [](RejoinTicket& t, Rejoin&) { t.clientKey.assign(16, 0x5a); },
       "the token was handed to another client"},
      {"a guessed token", [](RejoinTicket& t, Rejoin&) { t.token.assign(16, 0); }, "the token is not that seat's"},
      {"past the grace", [](RejoinTicket&, Rejoin& f) { f.Advance(31, 0.5); },
       "no seat of that player is held in that room"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh node for each case keeps the refusal counter and the log counts at exactly one.
    Reset();
    Peer& a = InRoom("r");
    Peer& b = InRoom("r");
    // Two peers enter "s" so that it has a player 2 as well. The ticket altered to that room then
    // names a player who exists there, and only the token can give it away.
    InRoom("s");
    InRoom("s");
    ASSERT_TRUE(b.client.Instantiate(b.client.AllocateViewId(), "Hunter", {}, {1, 0, 0, 0}, {}, false));
    ASSERT_TRUE(a.client.Rpc(5, "RpcBuildMaze", Target::AllBuffered, -1, {}));
    Pump();
    // Copied while the client is still in the room, since the peer is destroyed a few lines below.
    RejoinTicket ticket = *b.client.CurrentRejoinTicket();
    // The person's process ends: its line goes silent, and its client with it.
    ASSERT_TRUE(net->Cut(ConnOf(b)));
    Pump();
    // Index 1 is b, the second peer added. Its reference dangles from here on, while a stays valid
    // because the erasure only moves pointers.
    peers.erase(peers.begin() + 1);
    k.spoil(ticket, *this);
    // This client shares nothing with the old one, so the room, player id, token and client key
    // must all come from the ticket.
    peers.push_back(std::make_unique<Peer>(Config()));
    Peer& back = *peers.back();
    ASSERT_TRUE(back.client.Rejoin(net->CreateTransport(), ticket));
    Pump();
    if (k.refusal.empty()) {
      ASSERT_TRUE(back.client.InRoom());
      EXPECT_EQ(back.client.LocalPlayerId(), 2);
      // A late joiner's replay: its own view and the buffered call.
      EXPECT_EQ(back.seen.events, (std::vector<std::string>{"joined", "create:200001", "rpc:RpcBuildMaze"}));
      EXPECT_TRUE(a.seen.Saw("back:2"));
      // This client never allocated 200001 itself, yet it must go past it, or its next object
      // would collide with the one it got back.
      EXPECT_EQ(back.client.AllocateViewId(), 200002);
      // The same ticket a second time is spent.
      peers.push_back(std::make_unique<Peer>(Config()));
      Peer& again = *peers.back();
      ASSERT_TRUE(again.client.Rejoin(net->CreateTransport(), ticket));
      Pump();
      EXPECT_FALSE(again.client.InRoom());
      EXPECT_NE(again.seen.lastFailure.find("the token was already used"), std::string::npos) << again.seen.lastFailure;
      EXPECT_EQ(LogCount("as player 2: the token was already used"), 1u);
      // The failed second use must not disturb the player who already took the seat.
      EXPECT_TRUE(back.client.InRoom());
    } else {
      EXPECT_FALSE(back.client.InRoom());
      // Only the return is refused. The connection stays up, so the client could still enter a
      // room in the ordinary way.
      EXPECT_EQ(back.client.State(), ClientState::ConnectedToMaster);
      EXPECT_NE(back.seen.lastFailure.find(k.refusal), std::string::npos) << back.seen.lastFailure;
      EXPECT_EQ(LogCount(k.refusal), 1u);
      EXPECT_EQ(net->Server().Stats().rejoinsRefused, 1u);
      EXPECT_FALSE(a.seen.Saw("back:2"));
    }
  }
}

}  // namespace
}  // namespace rooms

namespace doz::test {
namespace {

// A RoomService keeps its game objects while its link is down and takes the
// room's replay without duplicating what it has.
TEST(RejoinService, GameObjectsStayWhileTheConnectionIsRestoredAndNothingIsDuplicated) {
  LoopbackRig rig(rooms::ServerConfig{.rejoinSeconds = 30});
  auto players = rig.FillRoom("r", {"a", "b"});
  App& a = *players[0];
  App& b = *players[1];
  auto& sb = LoopbackRig::S(b);
  int reconnecting = 0, rejoined = 0, away = 0, back = 0;
  auto s1 = sb.reconnecting.Subscribe([&](uint32_t) { ++reconnecting; });
  auto s2 = sb.rejoined.Subscribe([&] { ++rejoined; });
  auto s3 = LoopbackRig::S(a).playerReconnecting.Subscribe([&](const rooms::PlayerRecord&) { ++away; });
  auto s4 = LoopbackRig::S(a).playerReturned.Subscribe([&](const rooms::PlayerRecord&) { ++back; });
  ASSERT_NE(sb.Instantiate("Probe", Vec3(1, 0, 0), Quat(1, 0, 0, 0)), nullptr);
  ASSERT_NE(LoopbackRig::S(a).Instantiate("Probe", Vec3(2, 0, 0), Quat(1, 0, 0, 0)), nullptr);
  // Both objects exist on both sides before the cut, so the replay has something it could wrongly
  // create a second time.
  ASSERT_TRUE(rig.TickUntil([&] { return sb.ViewCount() == 2 && LoopbackRig::S(a).ViewCount() == 2; }));

  // FillRoom let b in second, which makes it player 2.
  const rooms::ConnId cut = rig.network.Server().ConnectionOf("r", 2);
  ASSERT_TRUE(rig.network.Cut(cut));
  rig.Tick(2);
  EXPECT_TRUE(sb.Reconnecting());
  // While cut off, b must not act as master, although it keeps its player id and both views.
  EXPECT_FALSE(sb.CountsAsMaster());
  EXPECT_EQ(sb.LocalPlayerId(), 2);
  EXPECT_EQ(sb.ViewCount(), 2u);
  EXPECT_TRUE(LoopbackRig::S(a).IsReconnecting(2));
  EXPECT_FALSE(LoopbackRig::S(a).IsReconnecting(1));
  // An id that nobody in the room has counts as not reconnecting.
  EXPECT_FALSE(LoopbackRig::S(a).IsReconnecting(42));
  EXPECT_EQ(away, 1);
  EXPECT_EQ(sb.Instantiate("Probe", Vec3(), Quat(1, 0, 0, 0)), nullptr);  // refused while away

  // The client's back-off runs on the wall clock: a few hundred milliseconds at most here.
  rig.network.Restore(cut);
  // TickUntil would not do here: its 200 frames can run through before the back-off has elapsed in
  // real time. The sleep lets that time pass, and the five second deadline keeps a failed return
  // from hanging the test.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!sb.InRoom() && std::chrono::steady_clock::now() < until) {
    rig.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(sb.InRoom());
  // Extra frames let the rest of the replay arrive; counting at once could miss a duplicate still
  // on its way.
  rig.Tick(5);
  // The number of attempts depends on real timing, so only a lower bound holds.
  EXPECT_GE(reconnecting, 1);
  EXPECT_EQ(rejoined, 1);
  EXPECT_EQ(back, 1);
  EXPECT_FALSE(LoopbackRig::S(a).IsReconnecting(2));
  EXPECT_EQ(sb.ViewCount(), 2u);
  EXPECT_EQ(LoopbackRig::S(a).ViewCount(), 2u);
  // The log covers the whole run, so it also shows an object that was destroyed and made again,
  // which the view count alone would hide.
  EXPECT_EQ(LoopbackRig::SeenBy(b).Only("create:").size(), 2u);  // none made twice
  EXPECT_TRUE(sb.RejoinTicket().has_value());
}

}  // namespace
}  // namespace doz::test
