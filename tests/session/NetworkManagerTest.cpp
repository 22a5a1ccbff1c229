// The session manager on several clients over the loopback.
#include <filesystem>
#include <fstream>

#include "engine/TempDirectory.h"
#include "progression/PlayerData.h"
#include "session/NetworkManager.h"
#include "session/SessionInterfaces.h"
#include "tests/rooms/NetFixture.h"

namespace doz::test {
namespace {

// Flattens each property into one "event:key=value" line, so an event without properties leaves no
// trace. Clients made by Add share the vector, so a line does not tell which client reported it.
struct Analytics : IAnalyticsReporter {
  std::vector<std::string>* out;
  explicit Analytics(std::vector<std::string>& o) : out(&o) {}
  void Report(const std::string& e, const std::map<std::string, std::string>& p) override {
    for (auto& [k, v] : p) out->push_back(e + ":" + k + "=" + v);
  }
};

struct Profile : IPlayerProfileAccess {
  int32_t chance;
  std::string name;
  Profile(int32_t c, std::string n) : chance(c), name(std::move(n)) {}
  int32_t DovedozozChance(App&) const override { return chance; }
  std::string PlayerName(App&) const override { return name; }
};

// Counts of every class-wide event of one client, in the order raised.
struct Events {
  std::vector<std::string> order;
  std::vector<Subscription> subs;
  // The event accessors are static and take no App, so the scope picks whose events are
  // subscribed. The handlers keep this, so the object has to stay where it was built; subs is
  // declared after order and is therefore destroyed first.
  explicit Events(App& app) {
    App::CurrentScope scope(app);
    auto on = [&](Event<>& e, std::string name) {
      subs.push_back(e.Subscribe([this, name] { order.push_back(name); }));
    };
    on(NetworkManager::MasterConnectedEvent(), "MasterConnected");
    on(NetworkManager::MasterFailedEvent(), "MasterFailed");
    on(NetworkManager::CreateRoomEvent(), "CreateRoom");
    on(NetworkManager::JoinRandomFailedEvent(), "JoinRandomFailed");
    on(NetworkManager::JoinFailedEvent(), "JoinFailed");
    subs.push_back(
        NetworkManager::JoinRoomEvent().Subscribe([this](bool b) { order.push_back(b ? "Joined" : "Left"); }));
    subs.push_back(NetworkManager::PlayerLeaveEvent().Subscribe(
        [this](const NetPlayer& p) { order.push_back(fmt::format("PlayerLeave:{}", p.ActorNumber)); }));
  }
  size_t Count(const std::string& name) const { return std::count(order.begin(), order.end(), name); }
};

// Each test gets its own rig. The usual path is Add, then Lobby, then a room request followed by
// TickUntil, because a request is answered over later ticks and not on return.
class Session : public ::testing::Test {
 protected:
  std::unique_ptr<LoopbackRig> rig = std::make_unique<LoopbackRig>();
  std::vector<std::string> analytics;

  App& Add(const std::string& name, float timeout = 2.0f) {
    App& app = rig->Add(name);
    app.Scenes().Register("Menu", nullptr);
    app.Scenes().Register("Maze", nullptr);
    SetAnalyticsReporter(app, std::make_unique<Analytics>(analytics));
    GameObject& go = app.CreateGameObject("NetworkManager");
    {
      App::BuildScope build(app);
      go.AddComponent<NetworkManager>().SetConnectionTimeout(timeout);
    }
    return app;
  }
  static NetworkManager& NM(App& app) { return *app.GetInstance<NetworkManager>(); }
  // Returns false when TickUntil gives up, so callers wrap it in ASSERT_TRUE; going on without a
  // lobby would make later room requests meaningless.
  bool Lobby(App& app) {
    NM(app).ConnectToService();
    return rig->TickUntil([&] { return LoopbackRig::C(app).InLobby(); });
  }
};

TEST_F(Session, ConnectingReachesTheLobbyWithoutAFailure) {
  App& a = Add("a");
  Events ev(a);
  EXPECT_TRUE(NM(a).IsMaster());  // not connected at all
  ASSERT_TRUE(Lobby(a));
  // At about 0.02 s a tick this is 3 s against the 2 s limit; a timer left running after success
  // would add MasterFailed to the exact list below.
  rig->Tick(150);  // well past the time-out
  EXPECT_EQ(ev.order, (std::vector<std::string>{"MasterConnected"}));
  EXPECT_TRUE(a.Log().Contains("Trying to connect to Master."));
  EXPECT_TRUE(a.Log().Contains("Connecting to Region 'eu'"));
  EXPECT_FALSE(NM(a).IsConnectingToMaster());
  EXPECT_FALSE(NM(a).IsMaster());  // connected, in no room
  EXPECT_EQ(NM(a).Region(), "eu");
}

// The second call first disconnects and then connects again by itself, so the test waits for a
// second MasterConnected. The drop in between is reported to analytics but does not count as a
// failed connection.
TEST_F(Session, ConnectingAgainWhileConnectedReconnects) {
  App& a = Add("a");
  Events ev(a);
  ASSERT_TRUE(Lobby(a));
  NM(a).ConnectToService();
  EXPECT_TRUE(a.Log().Contains("Already connected. Disconnecting."));
  ASSERT_TRUE(rig->TickUntil([&] { return ev.Count("MasterConnected") == 2; }));
  EXPECT_TRUE(a.Log().Contains("Disconnected from master."));
  EXPECT_EQ(analytics, (std::vector<std::string>{"Disconnected:cause=DisconnectByClientLogic"}));
  EXPECT_EQ(ev.Count("MasterFailed"), 0u);
}

TEST_F(Session, AConnectionThatNeverAnswersTimesOut) {
  App& a = rig->Add("a");
  net::RoomServiceConfig config;
  config.server = "127.0.0.1:9";  // nothing listens there
  // Put in place before the manager is added, so the manager starts out with the unreachable
  // server. This is why the test calls rig->Add and not the fixture's Add, which builds the
  // manager at once.
  a.Services().Emplace<net::RoomService>(a, config);
  a.Scenes().Register("Menu", nullptr);
  {
    App::BuildScope build(a);
    a.CreateGameObject("nm").AddComponent<NetworkManager>().SetConnectionTimeout(0.5f);
  }
  Events ev(a);
  NM(a).ConnectToService();
  EXPECT_TRUE(NM(a).IsConnectingToMaster());
  // 24 ticks of 0.02 s make 0.48 s, just short of the 0.5 s limit; two more make 0.52 s and pass
  // it.
  rig->Tick(24);
  EXPECT_EQ(ev.Count("MasterFailed"), 0u);
  rig->Tick(2);
  EXPECT_EQ(ev.order, (std::vector<std::string>{"MasterFailed"}));
  EXPECT_FALSE(NM(a).IsConnectingToMaster());
}

TEST_F(Session, ARoomRequestLostOnTheWayTimesOutWithBothFailuresJoinFirst) {
  rooms::ServerConfig cfg;
  // At this refill rate one further message would need about a million seconds, so the room
  // request stays unanswered for the whole test.
  cfg.messagesPerSecond = 1e-6;
  cfg.messageBurst = 2;  // the handshake and the lobby, then nothing more gets through
  rig = std::make_unique<LoopbackRig>(cfg);
  App& a = Add("a", 1.0f);
  Events ev(a);
  ASSERT_TRUE(Lobby(a));
  NM(a).JoinRandomRoom();
  EXPECT_TRUE(NM(a).IsConnectingToRoom());
  // About 1.2 s, past the 1 s limit given to Add. A timed-out room request raises both failures
  // with JoinFailed first, whereas a refused creation raises them the other way round.
  rig->Tick(60);
  EXPECT_EQ(ev.order, (std::vector<std::string>{"MasterConnected", "JoinFailed", "JoinRandomFailed"}));
}

TEST_F(Session, ARandomJoinWithNoRoomCreatesAPublicOneAndAFailedCreationRaisesRandomThenJoin) {
  App& a = Add("a");
  App& b = Add("b");
  // Set before joining, because name and chance travel with the join; the name also starts the
  // name of the public room.
  SetPlayerProfileAccess(a, std::make_unique<Profile>(4, "Mira"));
  Events evA(a), evB(b);
  ASSERT_TRUE(Lobby(a) && Lobby(b));
  NM(a).JoinRandomRoom();
  ASSERT_TRUE(rig->TickUntil([&] { return NM(a).InRoom(); }));
  // No JoinRandomFailed appears: finding no room leads straight to creating one, and CreateRoom
  // comes before Joined.
  EXPECT_EQ(evA.order, (std::vector<std::string>{"MasterConnected", "CreateRoom", "Joined"}));
  const std::string& name = LoopbackRig::C(a).RoomName();
  EXPECT_EQ(name.rfind("Mira's public game_", 0), 0u);
  EXPECT_EQ(name.size(), std::string("Mira's public game_").size() + 3);

  NM(b).CreatePrivateRoom(name);  // the name is taken
  rig->Tick(5);
  EXPECT_EQ(evB.order, (std::vector<std::string>{"MasterConnected", "JoinRandomFailed", "JoinFailed"}));
  EXPECT_TRUE(
      b.Log().Contains("Failed to create a room. Code: '32766', msg: 'A game with the specified id already exist.'"));
  EXPECT_NE(std::find(analytics.begin(), analytics.end(),
                      "CreateRoomFailed:errorMessage=A game with the specified id already exist."),
            analytics.end());
  // The list must still hold just MasterConnected and the two failures; a request timer that
  // outlived the refusal would add more after 2 s.
  rig->Tick(150);  // no late time-out for a request that already failed
  EXPECT_EQ(evB.order.size(), 3u);

  {
    // b has no profile access of its own: its PlayerData goes with the join.
    App::CurrentScope scope(b);
    PlayerData::SetPlayerName("Bora");
    PlayerData::SetDovedozozChance(2);
  }
  NM(b).JoinListedRoom(name);
  ASSERT_TRUE(rig->TickUntil([&] { return NM(b).InRoom(); }));
  // The profile went with the join: chance and nickname are everybody's to read.
  const NetPlayer* mira = NM(b).GetPlayerById(1);
  ASSERT_NE(mira, nullptr);
  EXPECT_EQ(mira->NickName, "Mira");
  EXPECT_EQ(mira->GetInt(NetworkManager::DovedozozPropertyName), 4);
  EXPECT_EQ(NM(a).GetPlayerById(2)->GetInt(NetworkManager::DovedozozPropertyName), 2);
  EXPECT_EQ(NM(a).GetPlayerById(2)->NickName, "Bora");
  EXPECT_EQ(NM(a).GetPlayerById(9), nullptr);
  // Mira is actor 1 and Bora actor 2, but the index counts from 0, so actor 2 sits at index 1. A
  // number nobody has gives -1 here and nullptr from GetPlayerById.
  EXPECT_EQ(NM(a).GetPlayerIndex(2), 1);
  EXPECT_EQ(NM(a).GetPlayerIndex(9), -1);
}

TEST_F(Session, TheLobbyListsOnlyJoinableRoomsFewestPlayersFirstAndHidesPrivateOnes) {
  App& watcher = Add("watcher");
  App& a = Add("a");
  App& b = Add("b");
  App& c = Add("c");
  App& d = Add("d");
  for (App* app : {&watcher, &a, &b, &c, &d}) ASSERT_TRUE(Lobby(*app));
  NM(a).JoinRandomRoom();
  ASSERT_TRUE(rig->TickUntil([&] { return NM(a).InRoom(); }));
  // Sent once a is in its room; any earlier, b could find nothing to join and create a second
  // public room.
  NM(b).JoinRandomRoom();  // joins a's room
  ASSERT_TRUE(rig->TickUntil([&] { return NM(b).InRoom(); }));
  NM(c).CreatePrivateRoom("KEYabcde");
  ASSERT_TRUE(rig->TickUntil([&] { return NM(c).InRoom(); }));
  {
    App::CurrentScope scope(c);
    EXPECT_TRUE(NetworkManager::IsPrivateRoom());
    EXPECT_EQ(NetworkManager::PrivateKey(), "KEYabcde");
  }
  rig->Tick(3);
  ASSERT_EQ(NM(watcher).GetAvailableRoomList().size(), 1u);
  EXPECT_EQ(NM(watcher).GetAvailableRoomList()[0].playerCount, 2);

  // Until now c's room was missing from the watcher's list; once public it shows with one player
  // and sorts ahead of a's room with two.
  NM(c).MakeRoomPublic();
  rig->Tick(3);
  auto list = NM(watcher).GetAvailableRoomList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "KEYabcde");  // fewer players first
  EXPECT_EQ(list[1].playerCount, 2);
  NM(d).JoinPrivateRoom("KEYabcde");
  ASSERT_TRUE(rig->TickUntil([&] { return NM(d).InRoom(); }));
  rig->Tick(3);
  list = NM(watcher).GetAvailableRoomList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].playerCount, 2);
  EXPECT_EQ(list[1].playerCount, 2);
  EXPECT_EQ(list[0].name, LoopbackRig::C(a).RoomName());  // equal counts keep the cache's order

  // One delta naming a room twice keeps the last; removing an unknown name changes nothing.
  LoopbackRig::S(watcher).roomListUpdated.Raise(std::vector<rooms::RoomListing>{
      {"x", 1, 6, true, true, false}, {"x", 3, 6, true, true, false}, {"ghost", 0, 6, true, true, true}});
  // Two real rooms and x make three. The last flag marks a removal, so ghost adds no entry, and
  // the second x overwrites the first, leaving a count of 3 at the back.
  auto& cache = NM(watcher).CachedRoomList();
  ASSERT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.back().second.playerCount, 3);
  // Closed and full rooms are left out.
  NM(a).MasterStartGame();
  rig->Tick(3);
  list = NM(watcher).GetAvailableRoomList();
  // Starting the match closed a's room, so it drops out, while x with 3 of 6 players stays listed.
  EXPECT_EQ(list.size(), 2u);  // "KEYabcde" and "x"
}

TEST_F(Session, TheMasterStartsTheMatchForTheRoomAndLeavingGoesBackToTheMenu) {
  App& a = Add("a");
  App& b = Add("b");
  for (App* app : {&a, &b}) {
    app->Scenes().LoadScene("Menu");
    ASSERT_TRUE(Lobby(*app));
  }
  // Subscribed after the lobby is reached, so the first MasterConnected is not in this list and
  // the one checked at the end comes from leaving the room.
  Events evA(a);
  NM(a).JoinRandomRoom();
  ASSERT_TRUE(rig->TickUntil([&] { return NM(a).InRoom(); }));
  NM(b).JoinRandomRoom();
  ASSERT_TRUE(rig->TickUntil([&] { return NM(b).InRoom(); }));
  NM(b).MasterStartGame();  // not the master: nothing happens
  rig->Tick(2);
  EXPECT_EQ(a.Scenes().ActiveScene()->name(), "Menu");
  NM(a).MasterStartGame();
  rig->Tick(3);
  EXPECT_EQ(a.Scenes().ActiveScene()->name(), "Maze");
  EXPECT_EQ(b.Scenes().ActiveScene()->name(), "Maze");
  EXPECT_FALSE(LoopbackRig::C(b).RoomOptionsNow().isOpen);
  EXPECT_FALSE(LoopbackRig::C(b).RoomOptionsNow().isVisible);
  // The manager survived the scene load, and a later duplicate goes away.
  {
    App::BuildScope build(a);
    a.CreateGameObject("dup").AddComponent<NetworkManager>();
  }
  rig->Tick();
  EXPECT_EQ(a.FindObjectsOfType<NetworkManager>().size(), 1u);
  NM(a).LeaveRoom();
  rig->Tick(3);
  EXPECT_EQ(a.Scenes().ActiveScene()->name(), "Menu");
  // Back on the service's master, the client enters the lobby again.
  std::vector<std::string> tail(evA.order.end() - 2, evA.order.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Left", "MasterConnected"}));
  EXPECT_TRUE(LoopbackRig::C(a).InLobby());
  EXPECT_TRUE(NM(b).IsMaster());
}

TEST_F(Session, TheRoomCacheIsEmptiedOnLeavingTheLobbyAndOnDisconnectionAndErrorsAreReported) {
  App& a = Add("a");
  ASSERT_TRUE(Lobby(a));
  auto& service = LoopbackRig::S(a);
  // The tests below raise events straight on the service, so no second client is needed to fill
  // the cache. An ASSERT that fails inside the lambda ends only the lambda, not the test.
  auto fill = [&] {
    service.roomListUpdated.Raise(std::vector<rooms::RoomListing>{{"x", 1, 6, true, true, false}});
    ASSERT_EQ(NM(a).CachedRoomList().size(), 1u);
  };
  fill();
  service.leftLobby.Raise();
  EXPECT_TRUE(NM(a).CachedRoomList().empty());
  fill();
  service.errorInfo.Raise("Operation not allowed");
  EXPECT_EQ(analytics, (std::vector<std::string>{"ErrorInfo:error=Operation not allowed"}));
  service.Client().Disconnect();
  // The ErrorInfo line is already there, so size 2 means the disconnection was reported too. The
  // cache was filled again after leaving the lobby, so finding it empty here is the work of the
  // disconnection.
  ASSERT_TRUE(rig->TickUntil([&] { return !NM(a).IsServiceConnected() && analytics.size() == 2; }));
  EXPECT_TRUE(NM(a).CachedRoomList().empty());
  EXPECT_EQ(analytics.back(), "Disconnected:cause=DisconnectByClientLogic");
  rig->Tick(5);
  EXPECT_FALSE(NM(a).IsServiceConnected());  // no reconnection the manager did not ask for
}

struct Controller : Component {};

// Client a stores a component under b's id. When b leaves, the handler must still find it through
// the player it is given, and the slot becomes null after the handlers have run.
TEST_F(Session, ALeaversControllerIsStillInItsTagSlotForTheLeaveHandlers) {
  App& a = Add("a");
  App& b = Add("b");
  for (App* app : {&a, &b}) ASSERT_TRUE(Lobby(*app));
  NM(a).JoinRandomRoom();
  ASSERT_TRUE(rig->TickUntil([&] { return NM(a).InRoom(); }));
  NM(b).JoinRandomRoom();
  ASSERT_TRUE(rig->TickUntil([&] { return NM(a).Players().size() == 2; }));
  Controller* controller = nullptr;
  {
    App::BuildScope build(a);
    controller = &a.CreateGameObject("b's character").AddComponent<Controller>();
  }
  PlayerId bId = LoopbackRig::C(b).LocalPlayerId();
  NM(a).SetPlayerTag(bId, controller);
  Controller* seen = nullptr;
  Subscription sub;
  {
    App::CurrentScope scope(a);
    // The static event is looked up for the current App, hence the scope; sub is declared outside
    // it so that the subscription is still held when b leaves.
    sub = NetworkManager::PlayerLeaveEvent().Subscribe(
        [&](const NetPlayer& p) { seen = NM(a).GetPlayerController<Controller>(p); });
  }
  NM(b).LeaveRoom();
  ASSERT_TRUE(rig->TickUntil([&] { return NM(a).Players().size() == 1; }));
  EXPECT_EQ(seen, controller);
  EXPECT_EQ(NM(a).GetPlayerTag(bId), nullptr);  // cleared once the handlers ran
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

TEST(SessionOffline, WithoutTheServiceTheClientIsMasterAndStartsTheMatchHere) {
  App app(AppConfig{.name = "offline", .seed = 1});
  app.SetFixedFrameTime(0.02f);
  app.Scenes().Register("Menu", nullptr);
  app.Scenes().Register("Maze", nullptr);
  app.Scenes().LoadScene("Menu");
  {
    App::BuildScope build(app);
    app.CreateGameObject("nm").AddComponent<NetworkManager>();
  }
  app.Tick();
  auto& nm = *app.GetInstance<NetworkManager>();
  ASSERT_TRUE(nm.IsMaster());
  nm.MasterStartGame();
  app.Tick();
  EXPECT_EQ(app.Scenes().ActiveScene()->name(), "Maze");
  EXPECT_FALSE(app.Log().Contains("only the master starts the match"));
}

// The first half runs on defaults and connects; the second only builds the manager, which is
// enough for the service to take its settings from Network.json.
TEST(SessionSettings, TheEmbeddedServiceIsTheDefaultAndTheSettingsComeFromConfiguration) {
  {
    App app(AppConfig{.name = "solo", .seed = 1});
    app.SetFixedFrameTime(0.02f);
    {
      App::BuildScope build(app);
      app.CreateGameObject("nm").AddComponent<NetworkManager>();
    }
    auto& nm = *app.GetInstance<NetworkManager>();
    nm.ConnectToService();
    // The loop stops once connected or after ten ticks; the extra tick gives the client time to
    // enter the lobby.
    for (int i = 0; i < 10 && !nm.IsServiceConnected(); ++i) app.Tick();
    app.Tick();
    EXPECT_TRUE(net::RoomService::Of(app).Client().InLobby());
    EXPECT_EQ(nm.ConnectionTimeout(), 15.0f);
  }
  TempDirectory assets("doz-netcfg");  // removed at the end, however the test ends
  const std::filesystem::path& dir = assets.path();
  std::filesystem::create_directories(dir / "config");
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // App below is built. That App lives in an inner block and is gone before the directory is
  // removed.
  std::ofstream(dir / "config" / "Network.json")
      << R"({"appId": "doz-test", "fixedRegion": "us", "server": "127.0.0.1:9", "connectionTimeout": 3,)"
         R"("sendRate": 20, "stateRefreshSeconds": 2.5})";
  {
    App app(AppConfig{.name = "configured", .assetsDir = dir, .seed = 1});
    {
      App::BuildScope build(app);
      app.CreateGameObject("nm").AddComponent<NetworkManager>();
    }
    auto& config = net::RoomService::Of(app).config();
    EXPECT_EQ(config.appId, "doz-test");
    EXPECT_EQ(config.fixedRegion, "us");
    EXPECT_EQ(config.server, "127.0.0.1:9");
    EXPECT_EQ(config.sendRate, 20.0f);
    EXPECT_EQ(config.stateRefreshSeconds, 2.5f);
    EXPECT_EQ(app.GetInstance<NetworkManager>()->ConnectionTimeout(), 3.0f);
  }
}

}  // namespace
}  // namespace doz::test
