// Several roomd nodes sharing a lobby directory in a real redis-server: one
// service to the clients, whichever node they reach; names unique across it;
// tickets that only their client can use once; a node or the store going away.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "rooms/Batch.h"
#include "rooms/Client.h"
#include "rooms/EnetTransport.h"
#include "rooms/RedisDirectory.h"
#include "tests/rooms/ClusterProcess.h"
#include "tests/rooms/ServiceUntil.h"

namespace rooms {
namespace {

using test::RedisProcess;
using test::RoomdProcess;
using test::SecretFile;

// What a client saw, and the lobby's list as a game keeps it.
struct Recorder : ClientListener {
  std::vector<std::string> seen;
  std::map<std::string, RoomListing> list;
  int16_t failCode = 0;
  std::string failText;
  DisconnectCause lost = DisconnectCause::None;
  void OnConnectedToMaster() override { seen.push_back("master"); }
  void OnJoinedLobby() override { seen.push_back("lobby"); }
  void OnLeftLobby() override { seen.push_back("leftLobby"); }
  void OnCreatedRoom() override { seen.push_back("created"); }
  void OnJoinedRoom() override { seen.push_back("joined"); }
  void OnPlayerEntered(const PlayerRecord& p) override { seen.push_back(fmt::format("entered:{}", p.nickname)); }
  void OnRpc(const Message& m) override { seen.push_back(fmt::format("rpc:{}:{}", m.name, m.sender)); }
  void OnErrorInfo(const std::string& text) override { seen.push_back("error:" + text); }
  void OnLeftRoom() override { seen.push_back("leftRoom"); }
  void OnDisconnected(DisconnectCause cause) override {
    lost = cause;
    seen.push_back(fmt::format("lost:{}", CauseName(cause)));
  }
  void Failed(const char* what, int16_t code, const std::string& text) {
    failCode = code;
    failText = text;
    seen.push_back(fmt::format("{}:{}", what, code));
  }
  void OnJoinRoomFailed(int16_t code, const std::string& text) override { Failed("joinFailed", code, text); }
  void OnJoinRandomFailed(int16_t code, const std::string& text) override { Failed("randomFailed", code, text); }
  void OnCreateRoomFailed(int16_t code, const std::string& text) override { Failed("createFailed", code, text); }
  void OnRoomListUpdate(const std::vector<RoomListing>& rooms) override {
    for (const RoomListing& r : rooms) {
      if (r.removedFromList)
        list.erase(r.name);
      else
        list[r.name] = r;
    }
  }
  bool Has(const std::string& s) const { return std::find(seen.begin(), seen.end(), s) != seen.end(); }
  bool Lists(const std::string& name) const { return list.count(name) > 0; }
};

struct Player {
  explicit Player(std::string nickname) {
    client->SetNickname(nickname);
    rec.seen.clear();
  }
  Recorder rec;
  // Declared after rec, which it reports to: members are built in order and destroyed in reverse,
  // so the recorder outlives the client.
  std::unique_ptr<Client> client =
      std::make_unique<Client>(ClientConfig{.appId = "dozivaduv", .fixedRegion = "eu", .redirectTimeoutMs = 2000}, rec);
};

// A client that speaks the protocol by hand: its own key, and any ticket it is given.
class RawClient : TransportEvents {
 public:
  // `tick` keeps the test's other clients served while this one waits.
  RawClient(uint16_t port, Bytes key, std::function<void()> tick)
      : _key(std::move(key)), _tick(std::move(tick)), _transport("127.0.0.1", port, 1000) {
    _transport.Connect();
  }
  void Send(const Message& m) {
    _transport.Send(Encode(m), Channel::Reliable);
    _transport.Flush();
  }
  // The next notice of that kind (others are kept), within the time.
  std::optional<Message> Wait(Kind kind, double seconds = 5) { return Wait({kind}, seconds); }
  std::optional<Message> Wait(std::initializer_list<Kind> kinds, double seconds = 5) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      _transport.Poll(*this);
      _tick();
      for (auto it = _got.begin(); it != _got.end(); ++it)
        if (std::find(kinds.begin(), kinds.end(), it->kind) != kinds.end()) {
          Message m = std::move(*it);
          _got.erase(it);
          return m;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
  }
  // The key the node handed out is kept: its tickets are bound to it.
  bool Welcomed() {
    auto welcome = Wait(Kind::Welcome);
    if (welcome) handedKey = welcome->payload;
    return welcome.has_value();
  }
  Bytes handedKey;
  void Bye() {
    Send(Message{.kind = Kind::Bye});
    _transport.Disconnect();
  }

 private:
  void OnTransportConnected() override {
    // The key in the payload is the client's identity. Two RawClients with the same key count as
    // the same client, which lets a ticket fetched on one connection be used on another.
    Send(Message{.kind = Kind::Hello, .code = static_cast<int16_t>(kProtocolVersion), .payload = _key});
  }
  void OnTransportMessage(std::span<const uint8_t> bytes, Channel) override {
    auto take = [&](std::span<const uint8_t> part) {
      Message m;
      // A message that does not decode is dropped without a word, and the true below keeps the
      // rest of the batch coming.
      if (Decode(part, Limits{}, m)) _got.push_back(std::move(m));
      return true;
    };
    if (IsBatch(bytes))
      (void)ForEachInBatch(bytes, Limits{}.maxMessageBytes, take);
    else
      take(bytes);
  }
  void OnTransportDisconnected(DisconnectCause) override {}
  Bytes _key;
  std::function<void()> _tick;
  EnetClientTransport _transport;
  std::vector<Message> _got;
};

class Cluster : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::RedisServerPath().empty())
      GTEST_SKIP() << "redis-server is not installed (./dev.sh deps installs it): the cluster tests need it";
    redis = std::make_unique<RedisProcess>();
    ASSERT_TRUE(redis->Ping()) << "redis-server did not start on port " << redis->port;
  }
  RoomdProcess& Node(const std::string& name, std::vector<std::string> extra = {}) {
    nodes[name] = test::StartNode(*redis, secret, name, std::move(extra));
    EXPECT_NE(nodes[name]->port, 0u) << nodes[name]->Log();
    return *nodes[name];
  }
  Player& Add(const std::string& node, const std::string& nickname = "p", uint32_t timeoutMs = 1000) {
    players.push_back(std::make_unique<Player>(nickname));
    EXPECT_TRUE(players.back()->client->Connect(
        std::make_unique<EnetClientTransport>("127.0.0.1", nodes.at(node)->port, timeoutMs)));
    return *players.back();
  }
  Player& Ready(const std::string& node, const std::string& nickname = "p", bool lobby = false,
                uint32_t timeoutMs = 1000) {
    Player& p = Add(node, nickname, timeoutMs);
    EXPECT_TRUE(Until([&] { return p.client->IsConnectedAndReady(); }));
    if (lobby) {
      p.client->JoinLobby();
      EXPECT_TRUE(Until([&] { return p.client->InLobby(); }));
    }
    return p;
  }
  bool Until(const std::function<bool()>& done, double seconds = 5.0) {
    return test::ServiceUntil(players, done, seconds);
  }
  // Seconds the machine kept these nodes' loops and this thread from a core so far: a
  // bound in wall-clock time holds net of them.
  double Withheld(std::initializer_list<const char*> names) {
    double s = test::ThisThreadWaitSeconds();
    for (const char* n : names) s += nodes.at(n)->WaitSeconds();
    return s;
  }
  // Time passes; every client is served meanwhile (a silent one would be timed out).
  void Wait(double seconds) {
    Until([] { return false; }, seconds);
  }
  // Waits until every node sees the others (each has checked the others' addresses).
  bool Meshed() {
    return Until(
               [&] {
                 for (auto& [name, node] : nodes)
                   if (node->Log().find("does not answer") != std::string::npos) return false;
                 auto all = redis->Everything();
                 size_t records = 0;
                 for (auto& [key, value] : all) records += key.rfind("dozivaduv:node:", 0) == 0;
                 return records == nodes.size();
               },
               5) &&
           (Wait(0.7), true);
  }
  Player& Create(const std::string& node, const std::string& room, RoomOptions options = {}, PropertyTable props = {},
                 uint32_t timeoutMs = 1000) {
    Player& p = Ready(node, "creator-" + room, false, timeoutMs);
    EXPECT_TRUE(p.client->CreateRoom(room, options, props));
    EXPECT_TRUE(Until([&] { return p.client->InRoom(); })) << p.rec.failText;
    return p;
  }

  // Destroyed in reverse order: the players first, then the nodes, then the store and the secret
  // file, so nothing loses what it depends on while it still runs.
  SecretFile secret;
  std::unique_ptr<RedisProcess> redis;
  std::map<std::string, std::unique_ptr<RoomdProcess>> nodes;
  std::vector<std::unique_ptr<Player>> players;
};

TEST_F(Cluster, AClientOnOneNodeListsAndJoinsRoomsOfAnotherByNameByFilteredRandomJoinAndByKey) {
  Node("a");
  Node("b");
  Node("c");
  ASSERT_TRUE(Meshed());
  Player& host = Create("c", "crypt-game", {}, {{"map", Value("crypt")}});
  RoomOptions hidden;
  hidden.isVisible = false;
  Player& privateHost = Create("c", "QxWvKrPm", hidden);
  // A room of A's own that a random join without the filter would take first.
  Create("a", "hall-game", {}, {{"map", Value("hall")}});

  Player& watcher = Ready("a", "watcher", true);
  ASSERT_TRUE(Until([&] { return watcher.rec.Lists("crypt-game") && watcher.rec.Lists("hall-game"); }, 5));
  EXPECT_EQ(*watcher.rec.list.at("crypt-game").properties.at("map").As<std::string>(), "crypt");
  EXPECT_EQ(watcher.rec.list.at("crypt-game").playerCount, 1);
  // Checked after the other two rooms have arrived, so an empty list cannot make it pass.
  EXPECT_FALSE(watcher.rec.Lists("QxWvKrPm"));

  // By name: sent to C, with the callbacks one node gives.
  Player& byName = Ready("a", "by-name", true);
  // Forgets the callbacks of connecting, so the exact comparison below covers the join alone.
  byName.rec.seen.clear();
  ASSERT_TRUE(byName.client->JoinRoom("crypt-game"));
  ASSERT_TRUE(Until([&] { return byName.client->InRoom(); })) << byName.rec.failText;
  EXPECT_EQ(byName.client->NodeName(), "c");
  // The move from A to C must not show: no loss of connection and no second "master" between
  // leaving the lobby and joining.
  EXPECT_EQ(byName.rec.seen, (std::vector<std::string>{"leftLobby", "joined"}));
  EXPECT_EQ(byName.client->Players().size(), 2u);
  EXPECT_EQ(*byName.client->RoomProperties().at("map").As<std::string>(), "crypt");
  EXPECT_EQ(byName.client->Redirects(), 1u);
  ASSERT_TRUE(Until([&] { return host.rec.Has("entered:by-name"); }));
  // The host hears this from player 2, because the newcomer was the second to enter the room.
  byName.client->Rpc(1, "RpcHello", Target::Others, -1, {});
  ASSERT_TRUE(Until([&] { return host.rec.Has("rpc:RpcHello:2"); }));
  // The lobby on A follows the count on C.
  ASSERT_TRUE(Until([&] { return watcher.rec.list["crypt-game"].playerCount == 2; }, 5));

  // By random join with a filter: the room on C, not A's own.
  Player& random = Ready("a", "random");
  ASSERT_TRUE(random.client->JoinRandomRoom({{"map", Value("crypt")}}));
  ASSERT_TRUE(Until([&] { return random.client->InRoom(); })) << random.rec.failText;
  EXPECT_EQ(random.client->RoomName(), "crypt-game");
  EXPECT_EQ(random.client->NodeName(), "c");
  // A filter nothing matches fails as on one node.
  Player& nothing = Ready("b", "nothing");
  ASSERT_TRUE(nothing.client->JoinRandomRoom({{"map", Value("moon")}}));
  ASSERT_TRUE(Until([&] { return nothing.rec.Has("randomFailed:32760"); }));

  // By private key, from B: the hidden room on C.
  Player& byKey = Ready("b", "by-key");
  ASSERT_TRUE(byKey.client->JoinRoom("QxWvKrPm"));
  ASSERT_TRUE(Until([&] { return byKey.client->InRoom(); })) << byKey.rec.failText;
  EXPECT_EQ(byKey.client->NodeName(), "c");
  ASSERT_TRUE(Until([&] { return privateHost.rec.Has("entered:by-key"); }));
  // A name nobody has: the cause one node gives.
  Player& missing = Ready("b", "missing");
  ASSERT_TRUE(missing.client->JoinRoom("no-such-game"));
  ASSERT_TRUE(Until([&] { return missing.rec.Has("joinFailed:32758"); }));
  // A refused join leaves the client connected and able to ask again.
  EXPECT_TRUE(missing.client->IsConnectedAndReady());

  // The directory never holds the key, in any key or value.
  auto all = redis->Everything();
  EXPECT_GE(all.size(), 6u);  // three nodes, three rooms
  for (auto& [key, value] : all) {
    EXPECT_EQ(key.find("QxWvKrPm"), std::string::npos) << key;
    EXPECT_EQ(value.find("QxWvKrPm"), std::string::npos) << key << " = " << value;
  }
  // The hidden room does have a record, under a key computed from the cluster secret and its name.
  // Without this check the loop above would also pass if the room had never been recorded.
  EXPECT_NE(all.count(RedisDirectory::RoomKey("a test cluster secret, long enough", "QxWvKrPm")), 0u);
}

TEST_F(Cluster, TwoCreatesOfOneNameOnTwoNodesAtOnceMakeExactlyOneRoom) {
  Node("a");
  Node("b");
  ASSERT_TRUE(Meshed());
  // Repeats the race five times with new names and new clients, since a single round could be
  // decided by chance.
  for (int round = 0; round < 5; ++round) {
    std::string name = fmt::format("contested-{}", round);
    Player& x = Ready("a", "x");
    Player& y = Ready("b", "y");
    // Both creates are asked for before Until serves either client again, so that they overlap.
    ASSERT_TRUE(x.client->CreateRoom(name, {}));
    ASSERT_TRUE(y.client->CreateRoom(name, {}));
    ASSERT_TRUE(Until([&] { return (x.client->InRoom() || x.rec.failCode) && (y.client->InRoom() || y.rec.failCode); }))
        << name;
    // Exactly one of the two is inside: both in or both out makes the values equal and fails.
    EXPECT_NE(x.client->InRoom(), y.client->InRoom()) << name;
    Player& loser = x.client->InRoom() ? y : x;
    EXPECT_EQ(loser.rec.failCode, kGameIdAlreadyExists) << name;
    EXPECT_EQ(loser.rec.failText, "A game with the specified id already exist.");
  }
  // When the room goes, its name is free again, on the other node too.
  Player& first = *players[0];
  // players[0] and players[1] are x and y of round 0, so the room that is left here is
  // "contested-0".
  Player& second = *players[1];
  Player& owner = first.client->InRoom() ? first : second;
  owner.client->LeaveRoom();
  ASSERT_TRUE(Until([&] { return !owner.client->InRoom() && owner.client->IsConnectedAndReady(); }));
  // Connects to the node the owner did not use, to show that the name is released across nodes.
  Player& again = Ready(&owner == &first ? "b" : "a", "again");
  ASSERT_TRUE(Until(
      [&] {
        if (again.client->InRoom()) return true;
        // The release takes a moment to reach the other node, so a refused create is tried again,
        // but not while one is still under way.
        if (again.client->State() != ClientState::Joining) again.client->CreateRoom("contested-0", {});
        return false;
      },
      5))
      << again.rec.failText;
}

TEST_F(Cluster, ATicketIsRefusedToAnotherClientForAnotherRoomForgedReusedOrLate) {
  // The node that issues a ticket sets its lifetime.
  Node("a", {"--ticket-seconds", "1"});
  RoomdProcess& c = Node("c");
  ASSERT_TRUE(Meshed());
  Create("c", "target");
  Create("c", "elsewhere");
  // Alice shows a key of her own choosing at A; the ticket is bound to the one A hands her.
  const Bytes chosen(16, 0xA1);
  Bytes alice, mallory;

  auto tick = [&] { Until([] { return true; }, 0); };
  auto ticketFor = [&](const std::string& room) {
    RawClient asker(nodes["a"]->port, chosen, tick);
    EXPECT_TRUE(asker.Welcomed());
    EXPECT_EQ(asker.handedKey.size(), 16u);
    EXPECT_NE(asker.handedKey, chosen);
    alice = asker.handedKey;
    asker.Send(Message{.kind = Kind::JoinRoom, .name = room, .text = "alice"});
    auto redirect = asker.Wait(Kind::Redirect);
    EXPECT_TRUE(redirect) << nodes["a"]->Log();
    asker.Bye();
    return redirect ? redirect->payload : Bytes{};
  };
  {
    RawClient other(nodes["a"]->port, Bytes{}, tick);
    EXPECT_TRUE(other.Welcomed());
    mallory = other.handedKey;  // a key A really handed out, to another client
    other.Bye();
  }
  Bytes ticket = ticketFor("target");
  ASSERT_EQ(ticket.size(), 106u);

  auto redeem = [&](const Bytes& key, const std::string& room, const Bytes& t) -> std::string {
    RawClient at(c.port, key, tick);
    if (!at.Welcomed()) return "no welcome";
    at.Send(Message{.kind = Kind::JoinRoom, .name = room, .text = "someone", .payload = t});
    auto answer = at.Wait({Kind::RoomJoined, Kind::JoinFailed});
    std::string out = !answer ? "no answer" : answer->kind == Kind::RoomJoined ? "joined" : answer->text;
    at.Bye();
    return out;
  };
  Bytes forged = ticket;
  forged[50] ^= 0x40;
  EXPECT_EQ(redeem(mallory, "target", ticket), "Redirect ticket refused: for another client");
  EXPECT_EQ(redeem(chosen, "target", ticket), "Redirect ticket refused: for another client");
  EXPECT_EQ(redeem(Bytes(16, 0), "target", ticket),
            "Redirect ticket refused: its handshake showed no key a node hands out");
  EXPECT_EQ(redeem(alice, "elsewhere", ticket), "Redirect ticket refused: for another room");
  EXPECT_EQ(redeem(alice, "target", forged), "Redirect ticket refused: forged (its seal does not match)");
  EXPECT_EQ(redeem(alice, "target", ticket), "joined");
  EXPECT_EQ(redeem(alice, "target", ticket), "Redirect ticket refused: already used");
  Bytes late = ticketFor("target");
  Wait(1.3);
  EXPECT_NE(redeem(alice, "target", late).find("Redirect ticket refused: expired"), std::string::npos);
  EXPECT_NE(c.Log().find("refused the redirect ticket of connection"), std::string::npos) << c.Log();
  // The refusals name no room: a hidden room's name is its key. (The node's
  // log reaches the test through a pipe: give its last line a moment.)
  auto count = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("refused the redirect ticket"); at != std::string::npos;
         at = text.find("refused the redirect ticket", at + 1))
      ++n;
    return n;
  };
  for (int i = 0; i < 40 && count(c.Log()) < 7; ++i) Wait(0.05);
  std::string log = c.Log();
  size_t refusals = 0;
  for (size_t at = log.find("refused the redirect ticket"); at != std::string::npos;
       at = log.find("refused the redirect ticket", at + 1)) {
    std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_EQ(line.find("target"), std::string::npos) << line;
    EXPECT_EQ(line.find("elsewhere"), std::string::npos) << line;
    ++refusals;
  }
  EXPECT_EQ(refusals, 7u) << log;
}

TEST_F(Cluster, AKilledNodesRoomsLeaveEveryListingWithinTheTtlAndItsClientsSeeTheDisconnect) {
  Node("a");
  // A node that holds no seats after a drop: its players hear of it at once.
  Node("b", {"--rejoin-seconds", "0"});
  Node("c");
  ASSERT_TRUE(Meshed());
  Player& onB = Create("b", "doomed");
  Create("c", "survivor");
  Player& watchA = Ready("a", "wa", true);
  Player& watchC = Ready("c", "wc", true);
  ASSERT_TRUE(
      Until([&] { return watchA.rec.Lists("doomed") && watchC.rec.Lists("doomed") && watchA.rec.Lists("survivor"); }));
  kill(nodes["b"]->Pid(), SIGKILL);
  auto killed = std::chrono::steady_clock::now();
  const double waitBefore = Withheld({"a", "c"});
  ASSERT_TRUE(Until([&] { return !watchA.rec.Lists("doomed") && !watchC.rec.Lists("doomed"); }, 6));
  double gone = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  EXPECT_LT(gone, 2.0 + 1.5 + Withheld({"a", "c"}) - waitBefore) << "the TTL is 2 s, a refresh 0.5 s";
  EXPECT_TRUE(watchA.rec.Lists("survivor"));
  ASSERT_TRUE(Until([&] { return onB.rec.lost != DisconnectCause::None; }, 5));
  EXPECT_EQ(onB.rec.lost, DisconnectCause::Timeout);
  // A join by name of the dead node's room fails as on one node.
  Player& late = Ready("a", "late");
  late.client->JoinRoom("doomed");
  ASSERT_TRUE(Until([&] { return late.rec.Has("joinFailed:32758"); }));
}

// Without the directory no name can be known to be free across the service:
// a named create, and a join by name of a room not on this node, fail with
// that cause; relaying, joins of the node's own rooms and unnamed rooms go on.
TEST_F(Cluster, WithoutRedisNodesRelayJoinTheirOwnAndMakeUnnamedRoomsButGiveOutNoNameAndTheListingsComeBackWhole) {
  RoomdProcess& a = Node("a");
  Node("b");
  ASSERT_TRUE(Meshed());
  Player& hostA = Create("a", "on-a");
  Player& guestA = Ready("a", "guest-a");
  guestA.client->JoinRoom("on-a");
  Player& hostB = Create("b", "on-b");
  ASSERT_TRUE(Until([&] { return guestA.client->InRoom(); }));

  redis->Stop();
  ASSERT_TRUE(Until([&] { return a.Log().find("lost the lobby directory") != std::string::npos; }, 5)) << a.Log();
  // Relaying needs no directory.
  hostA.client->Rpc(1, "RpcStill", Target::Others, -1, {});
  ASSERT_TRUE(Until([&] { return guestA.rec.Has("rpc:RpcStill:1"); }));
  // Nor does a join of the node's own room, or a room without a name.
  Player& late = Ready("a", "late");
  late.client->JoinRoom("on-a");
  ASSERT_TRUE(Until([&] { return late.client->InRoom(); })) << late.rec.failText;
  Player& unnamed = Create("a", "");
  EXPECT_TRUE(unnamed.client->InRoom());
  const std::string unnamedName = unnamed.client->RoomName();
  // A name could be another node's meanwhile: the create fails, saying why; so does a join of another node's room.
  Player& named = Ready("a", "named");
  named.client->CreateRoom("made-alone", {});
  ASSERT_TRUE(Until([&] { return named.rec.failCode != 0; }));
  EXPECT_FALSE(named.client->InRoom());
  EXPECT_EQ(named.rec.failText,
            "The lobby directory cannot be reached: a named room cannot be made now (an unnamed one can)");
  Player& visitor = Ready("a", "visitor");
  visitor.client->JoinRoom("on-b");
  ASSERT_TRUE(Until([&] { return visitor.rec.failCode != 0; }));
  EXPECT_EQ(visitor.rec.failCode, kGameDoesNotExist);
  EXPECT_EQ(visitor.rec.failText,
            "The lobby directory cannot be reached: only this server's own rooms can be joined by name now");
  Wait(1.5);
  auto lines = [](const std::string& log, const std::string& text) {
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(lines(a.Log(), "lost the lobby directory") + lines(a.Log(), "cannot reach the lobby directory"), 1u)
      << a.Log();
  EXPECT_EQ(lines(a.Log(), "the lobby directory cannot be reached"), 2u) << a.Log();

  redis->Start();
  ASSERT_TRUE(redis->Ping());
  Player& watchB = Ready("b", "watch-b", true);
  ASSERT_TRUE(Until([&] { return watchB.rec.Lists("on-a") && watchB.rec.Lists(unnamedName); }, 10)) << a.Log();
  EXPECT_TRUE(watchB.rec.Lists("on-b"));
  EXPECT_FALSE(watchB.rec.Lists("made-alone"));
  EXPECT_EQ(watchB.rec.list["on-a"].playerCount, 3);
  EXPECT_NE(a.Log().find("reached the lobby directory at"), std::string::npos);
  // With the directory back, the name is given out again.
  named.rec.failCode = 0;
  named.client->CreateRoom("made-alone", {});
  ASSERT_TRUE(Until([&] { return named.client->InRoom(); })) << named.rec.failText;
  (void)hostB;
}

// A node held from running past the TTL loses its records; another node may
// take one of its names meanwhile. When it runs again, the directory's holder
// keeps the name: the other room ends, its players told, both nodes log it.
TEST_F(Cluster, ANameMadeTwiceWhileANodeWasCutOffStaysWithTheDirectorysHolderAndTheOtherRoomEndsWithItsPlayersTold) {
  RoomdProcess& a = Node("a", {"--timeout-ms", "15000"});
  RoomdProcess& b = Node("b");
  ASSERT_TRUE(Meshed());
  Player& first = Create("a", "twice", {}, {}, 15000);
  Player& firstGuest = Ready("a", "first-guest", false, 15000);
  firstGuest.client->JoinRoom("twice");
  ASSERT_TRUE(Until([&] { return firstGuest.client->InRoom(); }));
  const std::string key = RedisDirectory::RoomKey("a test cluster secret, long enough", "twice");
  ASSERT_EQ(redis->Everything().count(key), 1u);

  kill(a.Pid(), SIGSTOP);
  ASSERT_TRUE(Until([&] { return redis->Everything().count(key) == 0; }, 6)) << "the TTL is 2 s";
  Player& second = Create("b", "twice");
  ASSERT_TRUE(second.client->InRoom()) << second.rec.failText;
  kill(a.Pid(), SIGCONT);

  // Within a heartbeat or two once it runs; the bound is for a machine that gives the node little time.
  ASSERT_TRUE(Until([&] { return !first.client->InRoom() && !firstGuest.client->InRoom(); }, 15)) << a.Log();
  for (Player* p : {&first, &firstGuest}) {
    EXPECT_TRUE(
        p->rec.Has("error:Your room was ended: a room of the same name was made on another server while this "
                   "one could not reach the lobby directory, and that one keeps the name"));
    EXPECT_TRUE(p->rec.Has("leftRoom"));
    EXPECT_TRUE(p->client->IsConnectedAndReady());
  }
  // (Each node's log reaches the test through a pipe: a line may trail what the clients saw.)
  EXPECT_TRUE(Until(
      [&] { return a.Log().find("room 'twice': node 'b' holds its name in the lobby directory") != std::string::npos; },
      5))
      << a.Log();
  ASSERT_TRUE(
      Until([&] { return b.Log().find("room 'twice': node 'a' had a room of the same name") != std::string::npos; }, 5))
      << b.Log();
  // The holder's room goes on and is the one the service knows.
  EXPECT_TRUE(second.client->InRoom());
  EXPECT_NE(redis->Everything()[key].find("node=b"), std::string::npos) << redis->Everything()[key];
  Player& joiner = Ready("a", "joiner");
  joiner.client->JoinRoom("twice");
  ASSERT_TRUE(Until([&] { return joiner.client->InRoom(); })) << joiner.rec.failText;
  EXPECT_EQ(joiner.client->NodeName(), "b");
}

TEST_F(Cluster, LeftoversOfARestartForeignRecordsAndANodeThatDoesNotAnswerAreLeftOut) {
  RoomdProcess& a = Node("a");
  Node("b");
  // Something else writes into the same store.
  redis->Command({"HSET", "dozivaduv:room:feedface", "node", "b", "players", "many"});
  redis->Command({"SET", "dozivaduv:room:cafe", "hello"});
  redis->Command({"HSET", "dozivaduv:node:ghost", "address", "nowhere"});
  uint16_t silent = test::FreePort(SOCK_DGRAM);
  Node("liar", {"--advertise", fmt::format("127.0.0.1:{}", silent)});
  Create("liar", "unreachable-game");
  Create("b", "old-run-game");
  Player& watch = Ready("a", "watch", true);
  ASSERT_TRUE(Until([&] { return watch.rec.Lists("old-run-game"); }, 5));
  ASSERT_TRUE(Until([&] { return a.Log().find("node 'liar' does not answer") != std::string::npos; }, 5));
  EXPECT_FALSE(watch.rec.Lists("unreachable-game"));
  EXPECT_NE(a.Log().find("skipped the directory record 'dozivaduv:room:feedface'"), std::string::npos) << a.Log();
  EXPECT_NE(a.Log().find("skipped the directory record 'dozivaduv:room:cafe'"), std::string::npos);
  EXPECT_NE(a.Log().find("skipped the directory record 'dozivaduv:node:ghost'"), std::string::npos);
  Player& joiner = Ready("a", "joiner");
  joiner.client->JoinRoom("unreachable-game");
  ASSERT_TRUE(Until([&] { return joiner.rec.Has("joinFailed:32758"); }));

  // B dies and comes back under its name at once: what its last run left goes, well before the TTL.
  kill(nodes["b"]->Pid(), SIGKILL);
  auto key = RedisDirectory::RoomKey("a test cluster secret, long enough", "old-run-game");
  ASSERT_EQ(redis->Everything().count(key), 1u);
  Node("b");
  auto restarted = std::chrono::steady_clock::now();
  const double waitBefore = Withheld({"b"});
  ASSERT_TRUE(Until([&] { return redis->Everything().count(key) == 0; }, 5));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - restarted).count(),
            1.5 + Withheld({"b"}) - waitBefore);
  ASSERT_TRUE(Until([&] { return !watch.rec.Lists("old-run-game"); }, 5));
}

TEST_F(Cluster, ACreateGoesToTheLeastLoadedNodeOfTheRegion) {
  Node("busy", {"--balance-margin", "3"});
  Node("idle");
  ASSERT_TRUE(Meshed());
  // Four clients on the busy node, none on the idle one.
  for (int i = 0; i < 3; ++i) Ready("busy", "filler");
  Wait(1.5);  // the loads reach the directory
  // With the creator the busy node has 4 clients against 0, a difference above the margin of 3.
  Player& p = Ready("busy", "creator");
  ASSERT_TRUE(p.client->CreateRoom("balanced", {}));
  ASSERT_TRUE(Until([&] { return p.client->InRoom(); })) << p.rec.failText;
  EXPECT_EQ(p.client->NodeName(), "idle");
  // The client is moved to the idle node, yet it still gets the usual callback for a room it
  // created.
  EXPECT_TRUE(p.rec.Has("created"));
  // And anyone reaches it from the busy node by name.
  Player& q = Ready("busy", "joiner");
  ASSERT_TRUE(q.client->JoinRoom("balanced"));
  ASSERT_TRUE(Until([&] { return q.client->InRoom(); })) << q.rec.failText;
  EXPECT_EQ(q.client->NodeName(), "idle");
}

TEST_F(Cluster, NodesOfSeveralShardsAreOneServiceEveryShardANodeOfTheDirectory) {
  Node("a", {"--threads", "2"});
  Node("b", {"--threads", "2"});
  ASSERT_EQ(nodes.at("b")->shardPorts.size(), 2u) << nodes.at("b")->Log();
  ASSERT_TRUE(Until(
      [&] {
        size_t records = 0;
        for (auto& [key, value] : redis->Everything()) records += key.rfind("dozivaduv:node:", 0) == 0;
        return records == 4;
      },
      5));
  Wait(0.7);
  // A room on B's second shard, reached from A's first by name.
  players.push_back(std::make_unique<Player>("host"));
  Player& host = *players.back();
  ASSERT_TRUE(
      host.client->Connect(std::make_unique<EnetClientTransport>("127.0.0.1", nodes.at("b")->shardPorts[1], 1000)));
  ASSERT_TRUE(Until([&] { return host.client->IsConnectedAndReady(); }));
  ASSERT_TRUE(host.client->CreateRoom("shard-game", {}));
  ASSERT_TRUE(Until([&] { return host.client->InRoom(); })) << host.rec.failText;
  EXPECT_EQ(host.client->NodeName(), "b.1");
  Player& watcher = Ready("a", "watcher", true);
  ASSERT_TRUE(Until([&] { return watcher.rec.Lists("shard-game"); }));
  Player& joiner = Ready("a", "joiner");
  ASSERT_TRUE(joiner.client->JoinRoom("shard-game"));
  ASSERT_TRUE(Until([&] { return joiner.client->InRoom(); })) << joiner.rec.failText;
  EXPECT_EQ(joiner.client->NodeName(), "b.1");
  ASSERT_TRUE(Until([&] { return host.rec.Has("entered:joiner"); }));
  // The name is the service's: A's second shard cannot make it again.
  players.push_back(std::make_unique<Player>("twin"));
  Player& twin = *players.back();
  ASSERT_TRUE(
      twin.client->Connect(std::make_unique<EnetClientTransport>("127.0.0.1", nodes.at("a")->shardPorts[1], 1000)));
  ASSERT_TRUE(Until([&] { return twin.client->IsConnectedAndReady(); }));
  ASSERT_TRUE(twin.client->CreateRoom("shard-game", {}));
  ASSERT_TRUE(Until([&] { return twin.rec.failCode != 0; }));
  EXPECT_FALSE(twin.client->InRoom());
}

// One node on several cores (`--threads`): its shards are an in-process
// cluster, so a client on any shard lists, finds and reaches every room, and
// the node's metrics count all of them. No Redis is involved.
class Shards : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> extra) {
    metricsPort = test::FreeTcpPort();
    extra.insert(extra.end(), {"--metrics", fmt::format("127.0.0.1:{}", metricsPort)});
    node = std::make_unique<RoomdProcess>(extra);
  }
  Player& Ready(size_t shard, const std::string& nickname, bool lobby = false) {
    players.push_back(std::make_unique<Player>(nickname));
    Player& p = *players.back();
    EXPECT_TRUE(
        p.client->Connect(std::make_unique<EnetClientTransport>("127.0.0.1", node->shardPorts.at(shard), 1000)));
    EXPECT_TRUE(Until([&] { return p.client->IsConnectedAndReady(); }));
    if (lobby) {
      p.client->JoinLobby();
      EXPECT_TRUE(Until([&] { return p.client->InLobby(); }));
    }
    return p;
  }
  bool Until(const std::function<bool()>& done, double seconds = 5.0) {
    return test::ServiceUntil(players, done, seconds);
  }
  std::string Metrics() {
    httplib::Client http("127.0.0.1", metricsPort);
    auto response = http.Get("/metrics");
    return response ? response->body : std::string();
  }
  uint16_t metricsPort = 0;
  std::unique_ptr<RoomdProcess> node;
  std::vector<std::unique_ptr<Player>> players;
};

TEST_F(Shards, AClientOnAnyShardListsFindsAndJoinsTheRoomsOfEveryShardAndTheMetricsCountThemAll) {
  Start({"--threads", "3"});
  ASSERT_EQ(node->shardPorts.size(), 3u) << node->Log();
  Player& host = Ready(2, "host");
  ASSERT_TRUE(host.client->CreateRoom("crypt-game", {}, {{"map", Value("crypt")}}));
  ASSERT_TRUE(Until([&] { return host.client->InRoom(); })) << host.rec.failText;
  EXPECT_EQ(host.client->NodeName(), "shard.2");
  RoomOptions hidden;
  hidden.isVisible = false;
  Player& privateHost = Ready(1, "private-host");
  ASSERT_TRUE(privateHost.client->CreateRoom("QxWvKrPm", hidden));
  ASSERT_TRUE(Until([&] { return privateHost.client->InRoom(); })) << privateHost.rec.failText;

  // The lobby of shard 0 lists shard 2's room, not the hidden one.
  Player& watcher = Ready(0, "watcher", true);
  ASSERT_TRUE(Until([&] { return watcher.rec.Lists("crypt-game"); })) << node->Log();
  EXPECT_EQ(*watcher.rec.list.at("crypt-game").properties.at("map").As<std::string>(), "crypt");
  EXPECT_FALSE(watcher.rec.Lists("QxWvKrPm"));

  // By name from shard 0: sent to shard 2 with a ticket, and in the room there.
  Player& byName = Ready(0, "by-name");
  ASSERT_TRUE(byName.client->JoinRoom("crypt-game"));
  ASSERT_TRUE(Until([&] { return byName.client->InRoom(); })) << byName.rec.failText;
  EXPECT_EQ(byName.client->NodeName(), "shard.2");
  EXPECT_EQ(byName.client->Redirects(), 1u);
  ASSERT_TRUE(Until([&] { return host.rec.Has("entered:by-name"); }));
  byName.client->Rpc(1, "RpcHello", Target::Others, -1, {});
  ASSERT_TRUE(Until([&] { return host.rec.Has("rpc:RpcHello:2"); }));
  ASSERT_TRUE(Until([&] { return watcher.rec.list["crypt-game"].playerCount == 2; }));

  // By key from shard 0: the hidden room on shard 1; by random join: the one visible room.
  Player& byKey = Ready(0, "by-key");
  ASSERT_TRUE(byKey.client->JoinRoom("QxWvKrPm"));
  ASSERT_TRUE(Until([&] { return byKey.client->InRoom(); })) << byKey.rec.failText;
  EXPECT_EQ(byKey.client->NodeName(), "shard.1");
  Player& random = Ready(1, "random");
  ASSERT_TRUE(random.client->JoinRandomRoom({{"map", Value("crypt")}}));
  ASSERT_TRUE(Until([&] { return random.client->InRoom(); })) << random.rec.failText;
  EXPECT_EQ(random.client->RoomName(), "crypt-game");

  // A name is one room across the shards.
  Player& twin = Ready(0, "twin");
  ASSERT_TRUE(twin.client->CreateRoom("crypt-game", {}));
  ASSERT_TRUE(Until([&] { return twin.rec.failCode != 0; })) << node->Log();
  EXPECT_FALSE(twin.client->InRoom());

  // The node's figures are over its shards: two rooms, five players in them.
  double rooms = 0, inRooms = 0;
  ASSERT_TRUE(Until(
      [&] {
        std::string text = Metrics();
        rooms = test::Sample(text, "dozivaduv_rooms");
        inRooms = test::Sample(text, "dozivaduv_players");
        return rooms == 2 && inRooms == 5;
      },
      5))
      << rooms << " rooms, " << inRooms << " players: " << Metrics();
  // The shards share a lobby, not a store: nothing of Redis in their log.
  EXPECT_NE(node->Log().find("3 shards share the lobby"), std::string::npos) << node->Log();
  EXPECT_EQ(node->Stop(), 0) << node->Log();
}

TEST_F(Shards, TheNodesBoundsAndPortsAreOverItsShards) {
  // Consecutive ports from --port; --max-peers is the node's, shared out.
  uint16_t base = 0;
  for (int attempt = 0; attempt < 5 && base == 0; ++attempt) {
    uint16_t p = test::FreeTcpPort();
    if (p > 1024 && p < 65000) base = p;
  }
  ASSERT_NE(base, 0);
  Start({"--threads", "2", "--port", std::to_string(base), "--max-peers", "3"});
  ASSERT_EQ(node->shardPorts, (std::vector<uint16_t>{base, static_cast<uint16_t>(base + 1)})) << node->Log();
  EXPECT_NE(node->Log().find("holds at most 3 connections over 2 shards"), std::string::npos) << node->Log();
  EXPECT_EQ(node->Stop(), 0) << node->Log();

  // What cannot work is refused before anything is bound, with the reason.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--threads", "2", "--advertise", "no-port-here"},
        std::vector<std::string>{"--threads", "2", "--max-peers", "100000"},
        std::vector<std::string>{"--threads", "4", "--max-peers", "3"},
        std::vector<std::string>{"--threads", "3", "--port", "65534"}}) {
    RoomdProcess refused(args);
    EXPECT_EQ(refused.port, 0) << refused.Log();
    EXPECT_NE(refused.Stop(), 0) << refused.Log();
    EXPECT_NE(refused.Log().find("[error]"), std::string::npos) << refused.Log();
  }
}

// A seat is held by the room's node; a return that reaches another node is sent there, and only there the token holds.
TEST_F(Cluster, ARejoinThatReachesAnotherNodeIsSentToTheRoomsNodeWhichTakesTheToken) {
  Node("a");
  Node("b", {"--rejoin-seconds", "20"});
  ASSERT_TRUE(Meshed());
  Player& host = Create("b", "far");
  Player& joiner = Ready("a", "joiner");
  ASSERT_TRUE(joiner.client->JoinRoom("far"));
  ASSERT_TRUE(Until([&] { return joiner.client->InRoom() && joiner.client->CurrentRejoinTicket().has_value(); }));
  RejoinTicket ticket = *joiner.client->CurrentRejoinTicket();
  EXPECT_EQ(ticket.port, nodes.at("b")->port);  // the room's node, not the one first reached
  const int32_t id = joiner.client->LocalPlayerId();
  // The game ends without a word; node b holds the seat once its line is silent.
  joiner.client.reset();
  ASSERT_TRUE(Until([&] { return host.client->FindPlayer(id) && host.client->FindPlayer(id)->reconnecting; }, 8));

  players.push_back(std::make_unique<Player>("joiner"));
  Player& back = *players.back();
  ASSERT_TRUE(
      back.client->Rejoin(std::make_unique<EnetClientTransport>("127.0.0.1", nodes.at("a")->port, 1000), ticket));
  ASSERT_TRUE(Until([&] { return back.client->InRoom(); })) << back.rec.failText << nodes.at("a")->Log();
  EXPECT_EQ(back.client->LocalPlayerId(), id);
  EXPECT_EQ(back.client->NodeName(), "b");
  EXPECT_EQ(back.client->Redirects(), 1u);
  ASSERT_TRUE(Until([&] { return !host.client->FindPlayer(id)->reconnecting; }));
}

}  // namespace
}  // namespace rooms
