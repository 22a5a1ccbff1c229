// The server's rules, seen through client cores over the loopback.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "rooms/Batch.h"
#include "rooms/Client.h"
#include "rooms/LogText.h"
#include "rooms/Loopback.h"

namespace rooms {
namespace {

// A transport that lets a test put raw bytes on the wire, as a hostile client would.
class Tap : public ClientTransport {
 public:
  // Takes over the inner transport, and the calls below pass straight through to it. A test that
  // calls Send here directly puts its bytes on the same line as the client's, without the client
  // encoding or checking them first.
  explicit Tap(std::unique_ptr<ClientTransport> inner) : _inner(std::move(inner)) {}
  bool Connect() override { return _inner->Connect(); }
  void Send(const Bytes& b, Channel c) override { _inner->Send(b, c); }
  void Poll(TransportEvents& e) override { _inner->Poll(e); }
  void Flush() override { _inner->Flush(); }
  void Disconnect() override { _inner->Disconnect(); }

 private:
  std::unique_ptr<ClientTransport> _inner;
};

// Each callback is flattened into one line of text in arrival order, so a test can check order,
// number and sender by comparing strings. The fields after the first colon are what the tests'
// prefixes rely on, so changing a format here changes what Count finds.
struct Recorder : ClientListener {
  std::vector<std::string> seen;
  void OnJoinedLobby() override { seen.push_back("lobby"); }
  void OnDisconnected(DisconnectCause c) override { seen.push_back(fmt::format("disconnected:{}", CauseName(c))); }
  void OnJoinedRoom() override { seen.push_back("joined"); }
  void OnJoinRoomFailed(int16_t code, const std::string& message) override {
    seen.push_back(fmt::format("joinFailed:{}", code));
    lastFailure = message;
  }
  void OnCreateRoomFailed(int16_t code, const std::string& message) override {
    seen.push_back(fmt::format("createFailed:{}", code));
    lastFailure = message;
  }
  void OnJoinRandomFailed(int16_t code, const std::string& message) override {
    seen.push_back(fmt::format("randomFailed:{}", code));
    lastFailure = message;
  }
  void OnErrorInfo(const std::string& text) override { seen.push_back("error:" + text); }
  // Holds the text of the latest refusal of the three kinds above; a later one overwrites it, and
  // a success does not clear it.
  std::string lastFailure;
  void OnRoomListUpdate(const std::vector<RoomListing>& list) override {
    // One line per listing, not per update: a closed room of two that is still listed gives
    // "list:open:2/6:closed", and ":removed" comes after ":closed" when both apply.
    for (auto& l : list)
      seen.push_back(fmt::format("list:{}:{}/{}{}{}", l.name, l.playerCount, l.maxPlayers, l.isOpen ? "" : ":closed",
                                 l.removedFromList ? ":removed" : ""));
  }
  void OnRpc(const Message& m) override { seen.push_back(fmt::format("rpc:{}:{}", m.name, m.sender)); }
  void OnInstantiate(const Message& m) override { seen.push_back(fmt::format("create:{}:{}", m.viewId, m.playerId)); }
  void OnDestroy(int32_t, int32_t viewId) override { seen.push_back(fmt::format("destroy:{}", viewId)); }
  void OnPlayerPropertiesChanged(const PlayerRecord& p, const PropertyTable&) override {
    seen.push_back(fmt::format("props:{}", p.id));
  }
  // Matches from the start of a line only, since rfind with position 0 looks nowhere else. It is a
  // prefix match, so "rpc:RpcDie:1" would also count a sender 12; a shorter prefix such as "rpc:"
  // counts a whole family of events.
  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    for (auto& s : seen) n += s.rfind(prefix, 0) == 0;
    return n;
  }
};

// The recorder is declared before the client because the client is constructed with it. Members
// are destroyed in reverse order, so the recorder still exists while the client shuts down.
struct Peer {
  Recorder rec;
  Client client;
  Tap* tap = nullptr;  // owned by the client
  explicit Peer(ClientConfig cfg) : client(std::move(cfg), rec) {}
  // Encodes a message exactly as the test filled it in, the sender field included, and sends it
  // past the client's own methods. It needs the tap that Add sets; a Peer built by hand has none.
  void Raw(const Message& m) { tap->Send(Encode(m), Channel::Reliable); }
};

// The order of the members matters: the log and the clock's value are declared before the network,
// whose callbacks use them, and the peers after it, so by default peers go first, then the
// network, then what it writes to.
class ServerRules : public ::testing::Test {
 protected:
  std::vector<std::string> serverLog;
  // The server's time in seconds. It moves only when a test adds to it, so token refills and log
  // windows are exact and do not depend on the machine's speed.
  double now = 0;
  std::unique_ptr<LoopbackNetwork> net;
  // Held by pointer so that the Peer references handed out by Add and InRoom stay valid when the
  // vector grows.
  std::vector<std::unique_ptr<Peer>> peers;

  // Both callbacks capture the fixture, so a config may be changed and passed to Reset, but must
  // not be used after the fixture is gone.
  ServerConfig Config() {
    ServerConfig c;
    c.log = [this](LogLevel, std::string_view t) { serverLog.emplace_back(t); };
    c.clock = [this] { return now; };
    return c;
  }
  void SetUp() override { net = std::make_unique<LoopbackNetwork>(Config()); }
  // Drops the peers before replacing their network, so references taken earlier are dead
  // afterwards. The log and the clock carry over; tests that change bounds therefore call it
  // before adding anyone.
  void Reset(ServerConfig c) {
    peers.clear();
    net = std::make_unique<LoopbackNetwork>(std::move(c));
  }
  // Keeps a plain pointer to the tap before its ownership moves into the client, then pumps so
  // that the handshake is finished on return. Pass expectReady as false where the server is meant
  // to refuse the connection; Connect itself is still expected to return true.
  Peer& Add(const std::string& address = {}, bool expectReady = true) {
    peers.push_back(std::make_unique<Peer>(ClientConfig{"test", "eu", {}, {}}));
    Peer& p = *peers.back();
    auto tap = std::make_unique<Tap>(net->CreateTransport(address));
    p.tap = tap.get();
    EXPECT_TRUE(p.client.Connect(std::move(tap)));
    Pump();
    if (expectReady) {
      EXPECT_TRUE(p.client.IsConnectedAndReady());
    }
    return p;
  }
  // The first call for a room name creates the room and the later ones join it, so options count
  // only on the first call. Player ids follow the order of these calls: the creator is 1 and also
  // the master, the next is 2.
  Peer& InRoom(const std::string& room, RoomOptions options = {}, const PropertyTable& props = {}) {
    Peer& p = Add();
    p.client.SetLocalProperties(props);
    // A negative master id is how the server reports that there is no such room.
    if (net->Server().MasterOf(room) < 0)
      EXPECT_TRUE(p.client.CreateRoom(room, options));
    else
      EXPECT_TRUE(p.client.JoinRoom(room));
    Pump();
    EXPECT_TRUE(p.client.InRoom());
    return p;
  }
  // Services the peers in the order they were added. What a later peer causes for an earlier one
  // is read only in the next round, which is why a single round is not enough for a request and
  // its effects.
  void Pump(int rounds = 3) {
    for (int i = 0; i < rounds; ++i)
      for (auto& p : peers) p->client.Service();
  }
  // Counts lines that hold the text anywhere in them; a line holding it twice still counts once.
  size_t LogCount(const std::string& part) const {
    size_t n = 0;
    for (auto& l : serverLog) n += l.find(part) != std::string::npos;
    return n;
  }
};

// A client may outlive the in-process network it came through (its owner tears
// them down in either order): it is told its server went, and touches nothing.
TEST_F(ServerRules, AClientThatOutlivesItsLoopbackNetworkIsToldAndTouchesItNoMore) {
  Peer& p = InRoom("r");
  // The network goes while the client still holds a transport made by it, the reverse of the
  // fixture's usual order.
  net.reset();
  Pump();
  EXPECT_FALSE(p.client.InRoom());
  EXPECT_FALSE(p.client.IsConnectedAndReady());
  EXPECT_EQ(p.rec.Count("disconnected:"), 1u);
  // The request has to fail by its return value, as no server is left to answer it. The Pump after
  // it checks that servicing such a client again does no harm.
  EXPECT_FALSE(p.client.CreateRoom("again", {}));
  Pump();
  // Destroys the client here, inside the test, so that its teardown without a network is exercised
  // too.
  peers.clear();
}

TEST_F(ServerRules, HandshakeOfAnotherVersionIsRefused) {
  Peer& p = *peers.emplace_back(std::make_unique<Peer>(ClientConfig{}));
  auto transport = net->CreateTransport();
  // No Client drives this transport, as a Client would send its own greeting; the test polls and
  // writes by hand instead.
  ClientTransport* raw = transport.get();
  ASSERT_TRUE(raw->Connect());
  // Records the connection, the kind of each decoded message and the cause of the end in one list,
  // so their order can be compared.
  struct Sink : TransportEvents {
    std::vector<std::string> got;
    void OnTransportConnected() override { got.push_back("connected"); }
    void OnTransportMessage(std::span<const uint8_t> b, Channel) override {
      Message m;
      Limits l;
      got.push_back(Decode(b, l, m) ? KindName(m.kind) : "bad");
    }
    void OnTransportDisconnected(DisconnectCause c) override { got.push_back(CauseName(c)); }
  } sink;
  raw->Poll(sink);
  // The code field of a Hello carries the protocol version, as the expected log line shows.
  raw->Send(Encode(Message{.kind = Kind::Hello, .code = 99, .name = "test"}), Channel::Reliable);
  raw->Poll(sink);
  // The refusal must arrive before the disconnect, otherwise the client would lose the connection
  // without hearing why.
  EXPECT_EQ(sink.got, (std::vector<std::string>{"connected", "Refused", "DisconnectByServerLogic"}));
  EXPECT_EQ(LogCount("protocol version 99"), 1u);
  (void)p;
}

TEST_F(ServerRules, TheServerStampsTheSenderSoNoClientSpeaksForAnother) {
  // The three join in turn and so become players 1, 2 and 3.
  Peer& a = InRoom("r");
  Peer& b = InRoom("r");
  Peer& c = InRoom("r");
  // A claims to be C in every field a sender could be forged in.
  a.Raw(Message{.kind = Kind::Rpc, .sender = 3, .viewId = 5, .target = Target::Others, .name = "RpcDie"});
  // View ids come in blocks per player: 300001 lies in C's block and is refused, while 100001 on
  // the next line lies in A's own block and passes, with only its owner corrected.
  a.Raw(Message{.kind = Kind::Instantiate, .sender = 3, .viewId = 300001, .playerId = 3, .name = "Player"});
  a.Raw(Message{.kind = Kind::Instantiate, .sender = 3, .viewId = 100001, .playerId = 3, .name = "Player"});
  Pump();
  // The call was sent with sender 3 but must arrive with sender 1, at both of the other players.
  EXPECT_EQ(b.rec.Count("rpc:RpcDie:1"), 1u);
  EXPECT_EQ(c.rec.Count("rpc:RpcDie:1"), 1u);
  EXPECT_EQ(b.rec.Count("create:300001"), 0u);  // not A's block of ids
  EXPECT_EQ(LogCount("view id 300001 outside the sender's block"), 1u);
  EXPECT_EQ(b.rec.Count("create:100001:1"), 1u);  // owner stamped as A, not C
}

TEST_F(ServerRules, OversizedAndMalformedMessagesAreDroppedAndTheRoomGoesOn) {
  Peer& a = InRoom("r");
  Peer& b = InRoom("r");
  // 300 x 1024 = 307200 bytes, over the bound of 262144 (256 x 1024) that the log line below
  // names.
  a.tap->Send(Bytes(300 * 1024, 13), Channel::Reliable);
  // An Rpc cut short: the kind is a real one, but the fields it needs are not there.
  a.tap->Send(Bytes{static_cast<uint8_t>(Kind::Rpc), 1, 2}, Channel::Reliable);
  // Welcome is a kind the server sends, so it is refused for its direction and gets its own log
  // line.
  a.tap->Send(Bytes{static_cast<uint8_t>(Kind::Welcome), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Channel::Reliable);
  Bytes longName =
      Encode(Message{.kind = Kind::Rpc, .viewId = 5, .target = Target::Others, .name = std::string(5000, 'x')});
  // At little more than 5000 bytes this message is well within the message bound; it is the name
  // alone that breaks the bound of 4096.
  a.tap->Send(longName, Channel::Reliable);
  // A valid call after four bad messages on the same connection. Its arrival at B shows that
  // dropping them neither closed the connection nor lost what followed.
  a.client.Rpc(5, "RpcStillHere", Target::Others, -1, {});
  Pump();
  EXPECT_EQ(LogCount("player 1 (connection 1) in room 'r': 307200 bytes over the bound of 262144 bytes per message"),
            1u);
  EXPECT_EQ(LogCount("dropped a malformed message from player 1"), 2u);
  EXPECT_EQ(LogCount("over the bound of 4096"), 1u);
  EXPECT_EQ(LogCount("a notice is not an operation"), 1u);
  EXPECT_EQ(b.rec.Count("rpc:RpcStillHere:1"), 1u);
  EXPECT_TRUE(a.client.InRoom());
  EXPECT_EQ(net->Server().RoomCount(), 1u);
}

TEST_F(ServerRules, FloodsAreCutAtTheRateWithOneLinePerSecond) {
  ServerConfig cfg = Config();
  cfg.messagesPerSecond = 10;
  cfg.messageBurst = 10;
  Reset(cfg);
  Peer& a = InRoom("r");  // the handshake and the creation took 2 tokens
  Peer& b = InRoom("r");
  for (int i = 0; i < 30; ++i) a.client.Rpc(5, "RpcSpam", Target::Others, -1, {});
  Pump();
  // 10 tokens less the 2 already spent leave 8. The clock stands still during the loop, so nothing
  // is refilled and the other 22 calls are dropped.
  EXPECT_EQ(b.rec.Count("rpc:RpcSpam"), 8u);
  EXPECT_EQ(LogCount("over the bound of 10 messages per second"), 1u);
  now += 1.0;  // the bucket refills
  for (int i = 0; i < 5; ++i) a.client.Rpc(5, "RpcSpam", Target::Others, -1, {});
  Pump();
  // One second at 10 per second fills the bucket again, so all 5 new calls pass: 8 + 5 = 13.
  EXPECT_EQ(b.rec.Count("rpc:RpcSpam"), 13u);
}

TEST_F(ServerRules, ANodeBehindItsInputTakesInItsShareOfCallsEvenlyAndTellsEachSenderOnce) {
  Peer& a = InRoom("r");
  Peer& b = InRoom("r");
  Peer& c = InRoom("r");
  // Reads the server's running total, so each expected value below includes the refusals before
  // it.
  auto busy = [&] { return net->Server().Stats().dropped[static_cast<size_t>(DropCause::Busy)]; };
  const std::string told = "error:Server busy: some of your calls were not relayed";
  // A quarter taken in: one call in four, spread evenly, to every receiver alike.
  net->Server().SetAdmission(0.25);
  for (int i = 0; i < 40; ++i) a.client.Rpc(5, "RpcShared", Target::Others, -1, {});
  Pump();
  EXPECT_EQ(b.rec.Count("rpc:RpcShared"), 10u);
  EXPECT_EQ(c.rec.Count("rpc:RpcShared"), 10u);
  // Counted once per refused call and not once per receiver: 40 sent less 10 taken in is 30,
  // although two players missed each of them.
  EXPECT_EQ(busy(), 30u);
  EXPECT_EQ(a.rec.Count(told), 1u);
  // Operations other than calls and states are never refused for it.
  a.client.SetLocalProperties({{"hp", Value(3)}});
  Pump();
  EXPECT_EQ(busy(), 30u);
  // A second sender is told too; the first is not told again in the same window.
  for (int i = 0; i < 8; ++i) b.client.Rpc(5, "RpcShared", Target::Others, -1, {});
  for (int i = 0; i < 8; ++i) a.client.Rpc(5, "RpcShared", Target::Others, -1, {});
  Pump();
  // The clock has not moved since the first notice, so A is still in the same window.
  EXPECT_EQ(a.rec.Count(told), 1u);
  EXPECT_EQ(b.rec.Count(told), 1u);
  // A and B sent 16 calls between them; a quarter is 4, so 12 more were refused: 30 + 12 = 42.
  EXPECT_EQ(busy(), 42u);
  // Nothing taken in, then all again.
  net->Server().SetAdmission(0);
  size_t before = c.rec.Count("rpc:RpcShared");
  for (int i = 0; i < 5; ++i) a.client.Rpc(5, "RpcShared", Target::Others, -1, {});
  Pump();
  EXPECT_EQ(c.rec.Count("rpc:RpcShared"), before);
  net->Server().SetAdmission(1);
  for (int i = 0; i < 10; ++i) a.client.Rpc(5, "RpcShared", Target::Others, -1, {});
  Pump();
  EXPECT_EQ(c.rec.Count("rpc:RpcShared"), before + 10);
  // The 5 calls sent at admission 0 bring 42 to 47, and the 10 sent at full admission add none.
  EXPECT_EQ(busy(), 47u);
}

TEST_F(ServerRules, FramedMessagesKeepTheirOrderAndAFloodersSurplusIsCountedUnreadAndToldOnce) {
  ServerConfig cfg = Config();
  cfg.messagesPerSecond = 10;
  cfg.messageBurst = 10;
  Reset(cfg);
  Peer& a = InRoom("r");  // the handshake and the creation took 2 tokens
  Peer& b = InRoom("r");
  // Packs many calls into one transport message. Only the first carries the given name, so a test
  // can tell whether the head of a frame came through.
  auto frameOf = [](int calls, const char* first) {
    Bytes frame;
    for (int i = 0; i < calls; ++i)
      AppendToBatch(frame,
                    Encode(Message{
                        .kind = Kind::Rpc, .viewId = 5, .target = Target::Others, .name = i == 0 ? first : "RpcSpam"}));
    return frame;
  };
  a.tap->Send(frameOf(1000, "RpcFirst"), Channel::Reliable);
  Pump();
  // Eight tokens were left: the first call and seven more came through in order; the rest were counted.
  ASSERT_EQ(b.rec.Count("rpc:"), 8u);
  // Looks at the first of the last eight entries. The assertion on the count above guarantees that
  // there are at least eight, without which the unsigned index would wrap round.
  EXPECT_EQ(b.rec.seen[b.rec.seen.size() - 8], "rpc:RpcFirst:1");
  ServerStats stats = net->Server().Stats();
  // The rate is charged per call inside the frame and not per frame: 1000 less 8 is 992.
  EXPECT_EQ(stats.dropped[static_cast<size_t>(DropCause::Rate)], 992u);
  EXPECT_EQ(a.rec.Count("error:Too many messages"), 1u);
  // Within the same log window a second flood is dropped the same way but not told again.
  now += 0.5;
  // Half a second at 10 per second gives back 5 tokens, so the head of this frame passes and
  // nearly all of the rest is dropped.
  a.tap->Send(frameOf(1000, "RpcSecond"), Channel::Reliable);
  Pump();
  EXPECT_EQ(b.rec.Count("rpc:RpcSecond"), 1u);
  EXPECT_EQ(a.rec.Count("error:Too many messages"), 1u);
  EXPECT_EQ(LogCount("over the bound of 10 messages per second"), 1u);
  // A frame that lies about a length is dropped from the fault on, with a line.
  Bytes broken = frameOf(1, "RpcThird");
  broken.push_back(40);
  // Long enough to fill the bucket again, so the third call cannot be lost to the rate and the
  // test sees only the effect of the bad ending.
  now += 10;
  a.tap->Send(broken, Channel::Reliable);
  Pump();
  // The good call stands before the fault in the frame and is relayed; only what follows it is
  // dropped.
  EXPECT_EQ(b.rec.Count("rpc:RpcThird"), 1u);
  EXPECT_EQ(LogCount("a malformed batch"), 1u);
  EXPECT_EQ(net->Server().Stats().dropped[static_cast<size_t>(DropCause::Malformed)], 1u);
}

TEST_F(ServerRules, CapacityIsTheServersAndClosedOrMissingRoomsRefuse) {
  // Asks for 50 places, but the server's own limit of 6 wins. The master and the five joiners
  // below fill the room, so the next join finds it full.
  Peer& master = InRoom("r", RoomOptions{.maxPlayers = 50});
  for (int i = 0; i < 5; ++i) InRoom("r");
  Peer& late = Add();
  late.client.JoinRoom("r");
  Pump();
  EXPECT_EQ(late.rec.Count(fmt::format("joinFailed:{}", kGameFull)), 1u);
  EXPECT_EQ(net->Server().Rooms()[0].maxPlayers, 6);

  master.client.SetRoomOpen(false);
  // Frees a place before the next try, so that the refusal can only come from the room being
  // closed and not from it being full.
  peers[1]->client.LeaveRoom();
  Pump();
  late.client.JoinRoom("r");
  Pump();
  EXPECT_EQ(late.rec.Count(fmt::format("joinFailed:{}", kGameClosed)), 1u);
  late.client.JoinRoom("nowhere");
  Pump();
  EXPECT_EQ(late.rec.Count(fmt::format("joinFailed:{}", kGameDoesNotExist)), 1u);
  EXPECT_FALSE(late.client.InRoom());
  EXPECT_TRUE(late.client.IsConnectedAndReady());  // a refusal keeps the client usable
}

TEST_F(ServerRules, RoomAndBufferBoundsRefuseWithALine) {
  ServerConfig cfg = Config();
  cfg.maxRooms = 1;
  cfg.maxBufferedCallsPerRoom = 2;
  Reset(cfg);
  Peer& a = InRoom("r");
  Peer& other = Add();
  other.client.CreateRoom("second", {});
  Pump();
  EXPECT_EQ(other.rec.Count(fmt::format("createFailed:{}", kServerFull)), 1u);
  EXPECT_EQ(LogCount("over the bound of 1 rooms"), 1u);
  // Three calls against a bound of two: the third is not kept, and one line says so.
  for (int i = 0; i < 3; ++i) a.client.Rpc(5, "RpcDoor", Target::AllBuffered, -1, {});
  Pump();
  EXPECT_EQ(net->Server().BufferedCallsOf("r"), 2u);
  EXPECT_EQ(LogCount("over the bound of 2 buffered calls per room"), 1u);
}

TEST_F(ServerRules, LeaverTakesItsObjectsAndCallsFromTheCacheButRoomObjectsStay) {
  Peer& a = InRoom("r");
  Peer& b = InRoom("r");
  // The id comes from A's block, but the last argument of Instantiate makes this an object of the
  // room, which only the master may create. A made the room and so is its master.
  int32_t roomObject = a.client.AllocateViewId();
  a.client.Instantiate(roomObject, "Zombie", {}, {1, 0, 0, 0}, {}, true);
  int32_t aObject = a.client.AllocateViewId();
  a.client.Instantiate(aObject, "Player", {}, {1, 0, 0, 0}, {}, false);
  int32_t bObject = b.client.AllocateViewId();
  b.client.Instantiate(bObject, "Player", {}, {1, 0, 0, 0}, {}, false);
  Pump();
  // Four buffered calls, three of which must go when A leaves: this one because its object was
  // A's, and the next two because A sent them. Only RpcKept, sent by B on the room's object, has
  // neither tie.
  b.client.Rpc(aObject, "RpcOnLeaversObject", Target::AllBuffered, -1, {});
  a.client.Rpc(roomObject, "RpcOfLeaver", Target::AllBuffered, -1, {});
  a.client.Rpc(bObject, "RpcOfLeaver", Target::OthersBuffered, -1, {});
  b.client.Rpc(roomObject, "RpcKept", Target::AllBuffered, -1, {});
  Pump();
  EXPECT_EQ(net->Server().BufferedCallsOf("r"), 4u);
  a.client.LeaveRoom();
  Pump();
  EXPECT_EQ(b.rec.Count(fmt::format("destroy:{}", aObject)), 1u);
  EXPECT_EQ(net->Server().BufferedCallsOf("r"), 1u);

  Peer& late = InRoom("r");
  Pump();
  // A room object is announced with owner 0, which is why it does not go with the player who
  // created it.
  EXPECT_EQ(late.rec.Count(fmt::format("create:{}:0", roomObject)), 1u);
  // The colon at the end leaves the owner open, so the object must not be replayed under anybody's
  // name.
  EXPECT_EQ(late.rec.Count(fmt::format("create:{}:", aObject)), 0u);
  EXPECT_EQ(late.rec.Count(fmt::format("create:{}:{}", bObject, b.client.LocalPlayerId())), 1u);
  EXPECT_EQ(late.rec.Count("rpc:"), 1u);
  EXPECT_EQ(late.rec.Count(fmt::format("rpc:RpcKept:{}", b.client.LocalPlayerId())), 1u);
}

TEST_F(ServerRules, OnlyControllersDestroyAndStreamOnlyMastersMakeRoomObjects) {
  Peer& a = InRoom("r");
  Peer& b = InRoom("r");
  int32_t roomObject = a.client.AllocateViewId();
  a.client.Instantiate(roomObject, "Zombie", {}, {1, 0, 0, 0}, {}, true);
  // B is not the master, so this creation must be refused and logged, while the same request from
  // A above went through.
  int32_t bRoomObject = b.client.AllocateViewId();
  b.client.Instantiate(bRoomObject, "Zombie", {}, {1, 0, 0, 0}, {}, true);
  Pump();
  EXPECT_EQ(b.rec.Count(fmt::format("create:{}:0", roomObject)), 1u);
  EXPECT_EQ(LogCount("only the master creates room objects"), 1u);
  // The room's object is under the master's control: B is refused here, and the same request from
  // A further down succeeds.
  b.client.Destroy(roomObject);
  Pump();
  EXPECT_EQ(LogCount(fmt::format("view {} is not the sender's to destroy", roomObject)), 1u);
  a.client.Destroy(roomObject);
  Pump();
  EXPECT_EQ(b.rec.Count(fmt::format("destroy:{}", roomObject)), 1u);
}

TEST_F(ServerRules, LobbyGetsAddedChangedAndRemovedButNeverAHiddenRoom) {
  Peer& watcher = Add();
  watcher.client.JoinLobby();
  Pump();
  Peer& a = InRoom("open");
  // No listing may follow from this creation; the room first appears when it is made visible
  // below, already with its one player.
  Peer& hidden = InRoom("SECRETKY", RoomOptions{.isVisible = false});
  InRoom("open");
  a.client.SetRoomOpen(false);
  Pump();
  hidden.client.SetRoomVisible(true);
  Pump();
  // The leavers go in the order they were added: A, then the hidden room's owner, then the second
  // player of "open". The last three expected entries follow that order.
  for (auto& p : peers)
    if (p.get() != &watcher && p->client.InRoom()) p->client.LeaveRoom();
  Pump();
  std::vector<std::string> lists;
  for (auto& s : watcher.rec.seen)
    if (s.rfind("list:", 0) == 0) lists.push_back(s);
  // Each entry is one change: "open" is created, joined and closed, the hidden room is shown, A
  // leaves, the hidden room ends, and the last player leaves "open". An empty room is announced
  // once more, marked as removed.
  EXPECT_EQ(lists, (std::vector<std::string>{"list:open:1/6", "list:open:2/6", "list:open:2/6:closed",
                                             "list:SECRETKY:1/6", "list:open:1/6:closed", "list:SECRETKY:0/6:removed",
                                             "list:open:0/6:closed:removed"}));
}

// A single argument of the given size, for making calls whose weight is nearly all payload.
std::vector<Value> Blob(size_t bytes) { return {Value(Bytes(bytes, 7))}; }

TEST_F(ServerRules, BufferedStateIsBoundInBytesAndTheSenderIsToldWhy) {
  ServerConfig cfg = Config();
  cfg.maxBufferedBytesPerRoom = 64 * 1024;
  Reset(cfg);
  Peer& a = InRoom("r");
  Peer& b = InRoom("r");
  // Against a bound of 64 KiB, six calls take a little over 60 KiB and a seventh would need more
  // than 70.
  for (int i = 0; i < 8; ++i) a.client.Rpc(5, "RpcBig", Target::AllBuffered, -1, Blob(10 * 1024));
  int32_t view = a.client.AllocateViewId();
  a.client.Instantiate(view, "Zombie", {}, {1, 0, 0, 0}, Blob(10 * 1024), false);
  Pump();
  // Six calls of ~10 KiB fit; the seventh, the eighth and the creation are refused whole, for everybody.
  EXPECT_EQ(net->Server().BufferedCallsOf("r"), 6u);
  // The bound is checked on the bytes really held, in addition to the number of calls.
  EXPECT_LE(net->Server().BufferedBytesOf("r"), 64u * 1024);
  EXPECT_EQ(b.rec.Count("rpc:RpcBig"), 6u);
  EXPECT_EQ(b.rec.Count("create:"), 0u);
  EXPECT_EQ(a.rec.Count("error:buffered call \"RpcBig\" refused: room 'r' keeps"), 2u);
  EXPECT_EQ(a.rec.Count("error:Instantiate of \"Zombie\" refused"), 1u);
  // Two calls and one creation were refused, each with its own line.
  EXPECT_EQ(LogCount("over the bound of 65536 buffered bytes per room"), 3u);
  // Unbuffered calls still flow, and a late joiner gets exactly what was kept.
  a.client.Rpc(5, "RpcLive", Target::Others, -1, Blob(10 * 1024));
  Peer& late = InRoom("r");
  Pump(6);
  EXPECT_EQ(b.rec.Count("rpc:RpcLive"), 1u);
  // The late joiner gets the same six calls the others saw, so a refused call leaves no trace in
  // the replay.
  EXPECT_EQ(late.rec.Count("rpc:RpcBig"), 6u);
  // A leaver takes its calls with it, and the room buffers again.
  a.client.LeaveRoom();
  Pump();
  // Everything kept was sent by A, so its leaving must bring the count of bytes back to exactly
  // zero; a remainder would shrink the room's allowance for good.
  EXPECT_EQ(net->Server().BufferedBytesOf("r"), 0u);
  b.client.Rpc(5, "RpcBig", Target::AllBuffered, -1, Blob(10 * 1024));
  Pump();
  EXPECT_EQ(net->Server().BufferedCallsOf("r"), 1u);
}

TEST_F(ServerRules, AJoinersReplayGoesOutInPiecesBeforeWhatTheRoomSaysMeanwhile) {
  ServerConfig cfg = Config();
  // Twenty calls of 8 KiB make 160 KiB, about ten times what one pass may send, so the replay is
  // certain to be under way when the live call below is made.
  cfg.replayBytesPerPass = 16 * 1024;
  Reset(cfg);
  Peer& a = InRoom("r");
  for (int i = 0; i < 20; ++i) a.client.Rpc(5, fmt::format("RpcKept{:02}", i), Target::AllBuffered, -1, Blob(8 * 1024));
  Pump();
  Peer& late = Add();
  late.client.JoinRoom("r");
  // Only the joiner is serviced, and only once. A full Pump here would send more of the replay and
  // weaken the check that follows.
  late.client.Service();  // the join is handled and the first piece goes out
  EXPECT_GT(net->Server().PendingReplayBytes(), 100u * 1024);
  a.client.Rpc(5, "RpcLive", Target::Others, -1, {});
  Pump(20);
  EXPECT_EQ(net->Server().PendingReplayBytes(), 0u);
  std::vector<std::string> calls;
  for (auto& e : late.rec.seen)
    if (e.rfind("rpc:", 0) == 0) calls.push_back(e);
  ASSERT_EQ(calls.size(), 21u);
  // The names carry their number, so this checks that the pieces arrive complete and in the order
  // in which the calls were made.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(calls[i], fmt::format("rpc:RpcKept{:02}:1", i));
  // Sent while most of the replay was still waiting, the live call must nevertheless come after
  // all of it; otherwise the joiner would apply old state on top of new.
  EXPECT_EQ(calls.back(), "rpc:RpcLive:1");
}

TEST_F(ServerRules, PlayerPropertiesAreBoundPerPlayerAndPerRoomSoEveryJoinFits) {
  ServerConfig cfg = Config();
  // The numbers are chosen so that each bound can be hit alone: two players of about 1500 bytes
  // leave less than 1800 in the room, while 1800 is still within the 2048 of a single player.
  cfg.maxPlayerBytes = 2048;
  cfg.maxRoomPlayerBytes = 4800;
  Reset(cfg);
  auto text = [](size_t n) { return Value(std::string(n, 'p')); };
  Peer& a = InRoom("r", {}, {{"look", text(1500)}});
  Peer& b = InRoom("r", {}, {{"look", text(1500)}});
  // Over the player's bound: refused, the sender told, nobody sees the change.
  a.client.SetLocalProperties({{"look", text(3000)}});
  Pump();
  EXPECT_EQ(a.rec.Count("error:SetProperties refused: the player's properties would take"), 1u);
  EXPECT_EQ(b.rec.Count("props:"), 0u);
  // The old value must still stand at B, so a refused change is neither applied nor passed on.
  EXPECT_EQ(b.client.FindPlayer(1)->properties.at("look"), text(1500));

  struct Case {
    const char* what;
    size_t bytes;
    std::string event;
  } cases[] = {
      {"over the player's bound", 3000, fmt::format("joinFailed:{}", kInvalidOperation)},
      {"over what the room has left", 1800, fmt::format("joinFailed:{}", kGameFull)},
      {"within both", 1500, "joined"},
  };
  // The order matters: the first two are refused and take no room, and the third then fits, since
  // 3 x 1500 = 4500 leaves some space under 4800 for names and overhead.
  for (const Case& c : cases) {
    Peer& p = Add();
    p.client.SetLocalProperties({{"look", text(c.bytes)}});
    p.client.JoinRoom("r");
    Pump();
    EXPECT_EQ(p.rec.Count(c.event), 1u) << c.what << ": " << p.rec.lastFailure;
  }
  EXPECT_EQ(net->Server().Rooms()[0].playerCount, 3);
  // The room is now near its bound: growing a player's share past it is refused too.
  b.client.SetLocalProperties({{"look", text(2000)}});
  Pump();
  // 2000 bytes is within the player's own bound, but 1500 + 1500 + 2000 = 5000 is over the room's
  // 4800.
  EXPECT_EQ(b.rec.Count("error:SetProperties refused: the room's player properties would take"), 1u);
}

TEST_F(ServerRules, WithTheDefaultsTheLargestAcceptedRoomStillFitsTheClientsBound) {
  // Six players each as large as allowed, one message on join: every one decodes at the client.
  std::vector<Peer*> inRoom;
  for (int i = 0; i < 6; ++i) {
    Peer& p = Add();
    PropertyTable props;
    for (int k = 0; k < 64; ++k) props[fmt::format("k{}", k)] = Value(std::string(4000, 'x'));
    p.client.SetLocalProperties(props);  // 256 KiB: far over the player's bound
    // The first table has to be refused at both doors, at creation by the first player and at
    // joining by the others.
    i == 0 ? p.client.CreateRoom("r", {}) : p.client.JoinRoom("r");
    Pump();
    EXPECT_FALSE(p.client.InRoom());
    PropertyTable fits;
    // Three strings of 4000 bytes stay. The other 61 keys are given an empty Value in place of the
    // long strings set before, which brings the player under its bound.
    for (int k = 0; k < 64; ++k) fits[fmt::format("k{}", k)] = k < 3 ? Value(std::string(4000, 'x')) : Value();
    p.client.SetLocalProperties(fits);
    net->Server().MasterOf("r") < 0 ? p.client.CreateRoom("r", {}) : p.client.JoinRoom("r");
    Pump();
    EXPECT_TRUE(p.client.InRoom()) << i << ": " << p.rec.lastFailure;
    // The joiner knows all the players so far only if the message that lists them, which grows
    // with each one, was decoded in full.
    EXPECT_EQ(p.client.Players().size(), static_cast<size_t>(i + 1));
  }
}

TEST_F(ServerRules, OneConnectionsLogIsHeldPastItsAllowanceAndToldInOneLine) {
  ServerConfig cfg = Config();
  cfg.logLinesPerWindow = 5;
  cfg.logWindowSeconds = 10;
  Reset(cfg);
  Peer& a = InRoom("r");
  Peer& b = InRoom("r");
  // Taken after both joins, so the lines those may have written are not counted against the
  // allowance.
  size_t before = serverLog.size();
  for (int i = 0; i < 50; ++i) a.tap->Send(Bytes{static_cast<uint8_t>(Kind::Rpc), 1, 2}, Channel::Reliable);
  Pump();
  EXPECT_EQ(serverLog.size() - before, 5u);
  // Another connection has its own allowance.
  b.tap->Send(Bytes{static_cast<uint8_t>(Kind::Rpc), 1, 2}, Channel::Reliable);
  Pump();
  EXPECT_EQ(LogCount("dropped a malformed message from player 2"), 1u);
  // Ends the window of 10 seconds, which is what brings out the summary of held lines.
  now += 10;
  Pump();
  // 50 bad messages less the 5 lines written leave 45.
  EXPECT_EQ(LogCount("connection 1: 45 more log line(s) held back in the last 10 s"), 1u);
  // A new window: the connection may log again, and nothing more is summed up.
  a.tap->Send(Bytes{static_cast<uint8_t>(Kind::Rpc), 1, 2}, Channel::Reliable);
  now += 10;
  Pump();
  // Five lines from the first window and one from the second.
  EXPECT_EQ(LogCount("dropped a malformed message from player 1"), 6u);
  // Nothing was held back in the second window, so its end writes no second summary.
  EXPECT_EQ(LogCount("held back"), 1u);
}

TEST_F(ServerRules, RoomNamesAreBoundAndFreeOfControlCharactersAndLoggedEscaped) {
  // 128 and 129 stand on either side of the length bound. The last case is a control character
  // written as two bytes in UTF-8, so looking at single bytes below 0x20 would not find it.
  struct Case {
    std::string name;
    bool created;
  } cases[] = {
      {"Mira's public game_aBc", true},
      {"\xD0\x9A\xD0\xBE\xD0\xBC\xD0\xBD\xD0\xB0\xD1\x82\xD0\xB0", true},  // UTF-8 text is a name like any other
      {std::string(128, 'n'), true},
      {std::string(129, 'n'), false},
      {"two\nlines", false},
      {"tab\there", false},
      {"del\x7F", false},
      {"next line \xC2\x85", false},
  };
  for (const Case& c : cases) {
    Peer& p = Add();
    p.client.CreateRoom(c.name, {});
    Pump();
    EXPECT_EQ(p.client.InRoom(), c.created) << EscapeForLog(c.name) << ": " << p.rec.lastFailure;
    if (!c.created) {
      EXPECT_EQ(p.rec.Count(fmt::format("createFailed:{}", kInvalidOperation)), 1u);
    }
  }
  // The log must hold a backslash and the letter n, not a real line break; the loop below checks
  // the same for every line.
  EXPECT_EQ(LogCount("CreateRoom 'two\\nlines'"), 1u);
  for (auto& line : serverLog) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

// A nickname is shown to every player and written in the log like a room name: the same rule, at every door.
TEST_F(ServerRules, NicknamesFollowTheRoomNamesRuleAtCreateJoinRandomJoinAndRename) {
  // This first peer stays in the hall throughout: it keeps the room alive to be joined and is the
  // one who sees the renames.
  InRoom("hall");
  struct Case {
    std::string nickname;
    bool accepted;
  } cases[] = {
      {"Mira", true},
      {"\xD0\x9C\xD0\xB8\xD1\x80\xD0\xB0", true},
      {std::string(128, 'm'), true},
      {std::string(129, 'm'), false},
      {"two\nlines", false},
      {"bell\a", false},
      {"next line \xC2\x85", false},
  };
  // The four ways a nickname reaches the server. The number of the door is printed when a check
  // fails.
  enum Door { Create, Join, Random, Rename };
  for (Door door : {Create, Join, Random, Rename})
    for (const Case& c : cases) {
      // A rename needs a player already in the room, whereas the other doors need one who is still
      // outside.
      Peer& p = door == Rename ? InRoom("hall") : Add();
      Peer& other = *peers.front();
      // Counted before each try because the observer's list keeps growing; only an increase shows
      // that this rename was passed on.
      size_t renamesSeen = other.rec.Count("props:");
      p.client.SetNickname(c.nickname);
      if (door == Create) p.client.CreateRoom(fmt::format("room-of-{}", peers.size()), {});
      if (door == Join) p.client.JoinRoom("hall");
      if (door == Random) p.client.JoinRandomRoom();
      Pump();
      const std::string what = fmt::format("door {} nickname '{}'", static_cast<int>(door), EscapeForLog(c.nickname));
      if (door == Rename) {
        // Accepted means the other player sees the change; refused means that nobody else does and
        // the sender gets one error line.
        EXPECT_EQ(other.rec.Count("props:") > renamesSeen, c.accepted) << what;
        EXPECT_EQ(p.rec.Count("error:SetNickname refused: Nickname"), c.accepted ? 0u : 1u) << what;
      } else {
        EXPECT_EQ(p.client.InRoom(), c.accepted) << what << ": " << p.rec.lastFailure;
        if (!c.accepted) {
          // The position is 0 only if the text begins with "Nickname ", so a refusal for some
          // other cause, such as a full room, does not pass for this one.
          EXPECT_EQ(p.rec.lastFailure.rfind("Nickname ", 0), 0u) << what << ": " << p.rec.lastFailure;
        }
      }
      if (p.client.InRoom()) {
        // Keeps the hall from filling up over the many cases. It also ends the rooms made at the
        // Create door, so a random join finds the hall.
        p.client.LeaveRoom();
        Pump();
      }
    }
  for (auto& line : serverLog) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

// The node's bound of connections refuses the next with the cause, and one line per log window counts them.
TEST_F(ServerRules, ConnectionsPastTheNodesBoundAreRefusedWithTheCauseAndCountedInOneLine) {
  ServerConfig cfg = Config();
  cfg.maxConnections = 2;
  Reset(cfg);
  Add();
  Peer& second = Add();
  for (int i = 0; i < 3; ++i) {
    Peer& extra = Add({}, false);
    EXPECT_FALSE(extra.client.IsConnected());
    EXPECT_EQ(extra.rec.Count("disconnected:DisconnectByServerLogic"), 1u);
  }
  // The first refusal is written at once; the two after it fall in the same window and are only
  // counted.
  EXPECT_EQ(LogCount("refused 1 connection(s): the node holds its bound of 2 connections"), 1u);
  EXPECT_EQ(net->Server().Stats().refusedFull, 3u);
  now += 11;
  // With the clock moved past the window, the tick writes one line for the two refusals held
  // since. The statistics above had counted all three from the start.
  net->Server().Tick();
  EXPECT_EQ(LogCount("refused 2 connection(s): the node holds its bound of 2 connections"), 1u);
  // A place given back is a place again.
  second.client.Disconnect();
  Pump();
  EXPECT_TRUE(Add().client.IsConnectedAndReady());
}

TEST_F(ServerRules, UnnamedRoomsGetNamesNobodyGuesses) {
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    Peer& p = Add();
    p.client.CreateRoom("", RoomOptions{.isVisible = false});
    Pump();
    ASSERT_TRUE(p.client.InRoom());
    const std::string& name = p.client.RoomName();
    // The prefix "room-" is 5 characters long and 16 more follow it.
    EXPECT_EQ(name.size(), 5u + 16u) << name;
    EXPECT_EQ(name.rfind("room-", 0), 0u) << name;
    names.insert(name);
  }
  // A set drops duplicates, so 20 entries mean that no name came up twice.
  EXPECT_EQ(names.size(), 20u);
  EXPECT_EQ(names.count("room-1"), 0u);
}

TEST_F(ServerRules, ConnectionsAndRoomsAreBoundPerAddress) {
  ServerConfig cfg = Config();
  cfg.maxConnectionsPerAddress = 3;
  cfg.maxRoomsPerAddress = 2;
  Reset(cfg);
  Peer* crowd[3];
  for (Peer*& p : crowd) p = &Add("10.0.0.1");
  // The fourth connection from an address that may hold three. The refused one takes no place,
  // which the last check of this test depends on.
  Peer& extra = Add("10.0.0.1", false);
  EXPECT_FALSE(extra.client.IsConnected());
  EXPECT_EQ(extra.rec.Count("disconnected:DisconnectByServerLogic"), 1u);
  EXPECT_EQ(LogCount("from 10.0.0.1 refused: over the bound of 3 connections per address"), 1u);
  Peer& honest = Add("10.0.0.2");
  EXPECT_TRUE(honest.client.IsConnectedAndReady());

  crowd[0]->client.CreateRoom("one", {});
  crowd[1]->client.CreateRoom("two", {});
  // The third room from the same address, over its bound of two, while the player at the other
  // address is counted separately and may create one.
  crowd[2]->client.CreateRoom("three", {});
  honest.client.CreateRoom("mine", {});
  Pump();
  EXPECT_TRUE(crowd[0]->client.InRoom() && crowd[1]->client.InRoom() && honest.client.InRoom());
  EXPECT_EQ(crowd[2]->rec.Count(fmt::format("createFailed:{}", kServerFull)), 1u);
  EXPECT_EQ(crowd[2]->rec.lastFailure, "Too many rooms from your address");
  // A room that ends gives its place back; so does a connection that closes.
  crowd[0]->client.LeaveRoom();
  Pump();
  crowd[2]->client.CreateRoom("three", {});
  crowd[0]->client.Disconnect();
  Pump();
  EXPECT_TRUE(crowd[2]->client.InRoom());
  // With one of the three connections closed, the address holds two again and a new one fits.
  EXPECT_TRUE(Add("10.0.0.1").client.IsConnectedAndReady());
}

// Each case pairs a raw text with its form in the log: readable UTF-8 stays as it is, while
// quotes, backslashes, control characters, line separators and bytes that are not valid UTF-8 are
// written as escapes.
TEST(LogText, EscapesWhatCouldBreakOrForgeALine) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain room", "plain room"},
      {"Mira's \"game\"", "Mira\\'s \\\"game\\\""},
      {"a\nb\r\tc", "a\\nb\\x0D\\x09c"},
      {"back\\slash", "back\\\\slash"},
      {"\xD0\x9A\xC2\x85\xE2\x80\xA8", "\xD0\x9A\\x85\\u2028"},
      {"bad \xFF\xC0\xAF", "bad \\xFF\\xC0\\xAF"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeForLog(c.in), c.out) << c.in;
  // With a limit of 10, ten of the 100 characters are kept and the other 90 are reported as a
  // number, so a shortened text can be recognised as such.
  EXPECT_EQ(EscapeForLog(std::string(100, 'x'), 10), "xxxxxxxxxx...(+90 bytes)");
  // The result is the position of the first control character, counted from 0; npos means there is
  // none.
  EXPECT_EQ(FindControlCharacter("ok\x01"), 2u);
  // An invalid byte is not a control character: it is escaped in the log but not reported here.
  EXPECT_EQ(FindControlCharacter("\xD0\x9A ok \xFF"), std::string::npos);
}

}  // namespace
}  // namespace rooms
