// dozivaduv-roomd on 127.0.0.1 and three clients over ENet.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

#include "rooms/Client.h"
#include "rooms/EnetTransport.h"
#include "tests/rooms/RoomdProcess.h"
#include "tests/rooms/ServiceUntil.h"

namespace rooms {
namespace {

using Roomd = test::RoomdProcess;

// Flattens each callback into a short string in arrival order, such as "rpc:RpcHello:1" for a call
// from player 1. Has only asks whether an entry is present, so repeats and order go unchecked.
struct Recorder : ClientListener {
  std::vector<std::string> seen;
  void OnConnectedToMaster() override { seen.push_back("master"); }
  void OnJoinedRoom() override { seen.push_back("joined"); }
  void OnPlayerLeft(const PlayerRecord& p) override { seen.push_back(fmt::format("left:{}", p.id)); }
  void OnRpc(const Message& m) override { seen.push_back(fmt::format("rpc:{}:{}", m.name, m.sender)); }
  void OnPlayerPropertiesChanged(const PlayerRecord& p, const PropertyTable&) override {
    seen.push_back(fmt::format("props:{}", p.id));
  }
  void OnLeftRoom() override { seen.push_back("leftRoom"); }
  bool Has(const std::string& s) const { return std::find(seen.begin(), seen.end(), s) != seen.end(); }
};

struct Player {
  // Declared before the client, which is handed this listener: it is built first and destroyed
  // last.
  Recorder rec;
  std::unique_ptr<Client> client = std::make_unique<Client>(ClientConfig{"dozivaduv", "eu", {}, {}}, rec);
};

class RoomdTest : public ::testing::Test {
 protected:
  // A vanished player's seat is held for a second before it leaves.
  Roomd server{{"--rejoin-seconds", "1"}};
  // Held by pointer so that the references Add returns survive the vector growing. Declared after
  // the server, so the clients are destroyed before its process is.
  std::vector<std::unique_ptr<Player>> players;
  Player& Add() {
    players.push_back(std::make_unique<Player>());
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(players.back()->client->Connect(std::make_unique<EnetClientTransport>("127.0.0.1", server.port, 1000)));
    return *players.back();
  }
  // Services every live client until the condition holds; bounded in time.
  bool Until(const std::function<bool()>& done, double seconds = 5.0) {
    return test::ServiceUntil(players, done, seconds);
  }
};

TEST_F(RoomdTest, ThreeClientsCreateJoinCallSetPropertiesLeaveAndAVanishedOneTimesOut) {
  ASSERT_NE(server.port, 0) << server.Log();
  Player& a = Add();
  Player& b = Add();
  Player& c = Add();
  ASSERT_TRUE(Until([&] {
    return a.client->IsConnectedAndReady() && b.client->IsConnectedAndReady() && c.client->IsConnectedAndReady();
  }));
  EXPECT_EQ(a.client->Region(), "eu");
  ASSERT_TRUE(a.client->CreateRoom("integration", {}));
  ASSERT_TRUE(Until([&] { return a.client->InRoom(); }));
  ASSERT_TRUE(b.client->JoinRoom("integration"));
  // The server is fresh for this test, so the one room a random join can find is "integration".
  // The checks below take B as player 2 and C as player 3.
  ASSERT_TRUE(c.client->JoinRandomRoom());
  ASSERT_TRUE(Until([&] { return b.client->InRoom() && c.client->InRoom(); }));
  EXPECT_EQ(c.client->Players().size(), 3u);

  a.client->Rpc(5, "RpcHello", Target::AllViaServer, -1, {Value(1)});
  b.client->SetLocalProperties({{"score", Value(12)}});
  // A waits for its own call too, since AllViaServer brings it back to the caller.
  ASSERT_TRUE(
      Until([&] { return c.rec.Has("rpc:RpcHello:1") && a.rec.Has("rpc:RpcHello:1") && c.rec.Has("props:2"); }));
  EXPECT_EQ(*c.client->FindPlayer(2)->properties.at("score").As<int32_t>(), 12);

  c.client->LeaveRoom();
  ASSERT_TRUE(Until([&] { return c.rec.Has("leftRoom") && a.rec.Has("left:3"); }));

  // B vanishes without a goodbye: the server times it out, holds its seat a second, and the room hears it leave.
  players[1]->client.reset();
  // The 1000 ms time-out and the one-second hold already take about two seconds, hence more than
  // the default limit.
  ASSERT_TRUE(Until([&] { return a.rec.Has("left:2"); }, 8.0));
  EXPECT_EQ(a.client->Players().size(), 1u);

  a.client->Disconnect();
  // Stop sends SIGTERM (15) and reads the log to its end, so it must precede the search below.
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_NE(server.Log().find("stopping on signal 15"), std::string::npos);
}

}  // namespace
}  // namespace rooms
