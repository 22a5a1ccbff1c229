// dozivaduv-roomd holds a seat over UDP: a client's socket goes silent, and a
// new connection takes the seat back with the token the node handed.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>

#include "rooms/Client.h"
#include "rooms/EnetTransport.h"
#include "tests/rooms/RoomdProcess.h"
#include "tests/rooms/ServiceUntil.h"

namespace rooms {
namespace {

struct Recorder : ClientListener {
  std::vector<std::string> seen;
  void OnJoinedRoom() override { seen.push_back("joined"); }
  void OnRejoined() override { seen.push_back("rejoined"); }
  void OnPlayerReconnecting(const PlayerRecord& p) override { seen.push_back(fmt::format("away:{}", p.id)); }
  void OnPlayerReturned(const PlayerRecord& p) override { seen.push_back(fmt::format("back:{}", p.id)); }
  void OnPlayerLeft(const PlayerRecord& p) override { seen.push_back(fmt::format("left:{}", p.id)); }
  void OnInstantiate(const Message& m) override { seen.push_back(fmt::format("create:{}", m.viewId)); }
  void OnRpc(const Message& m) override { seen.push_back(fmt::format("rpc:{}", m.name)); }
  bool Has(const std::string& s) const { return std::find(seen.begin(), seen.end(), s) != seen.end(); }
};

// An ENet line that can go silent: from then on nothing is sent or read on
// its socket (the node hears nothing, not even a goodbye), the client is told
// of a time-out at once, and its next Connect opens a new socket.
class Muffle : public ClientTransport {
 public:
  explicit Muffle(uint16_t port) : _port(port) {}
  bool Connect() override {
    if (_silent) _dead.push_back(std::move(_inner));  // kept open and quiet, as a lost phone's socket
    _silent = false;
    _inner = std::make_unique<EnetClientTransport>("127.0.0.1", _port, 1000);
    return _inner->Connect();
  }
  void Send(const Bytes& b, Channel c) override {
    if (!_silent) _inner->Send(b, c);
  }
  void Poll(TransportEvents& e) override {
    if (_silent) {
      if (!_told) e.OnTransportDisconnected(DisconnectCause::Timeout);
      _told = true;
      return;
    }
    _inner->Poll(e);
  }
  void Flush() override {
    if (!_silent) _inner->Flush();
  }
  void Disconnect() override {
    if (!_silent) _inner->Disconnect();
  }
  void GoSilent() {
    _silent = true;
    _told = false;
  }

 private:
  uint16_t _port;
  bool _silent = false, _told = false;
  std::unique_ptr<EnetClientTransport> _inner;
  std::vector<std::unique_ptr<EnetClientTransport>> _dead;
};

struct Player {
  Recorder rec;
  std::unique_ptr<Client> client = std::make_unique<Client>(ClientConfig{"dozivaduv", "eu", {}, {}}, rec);
  Muffle* line = nullptr;
};

TEST(RoomdRejoin, ASilentSocketsPlayerComesBackOnANewConnectionAndARestartedClientWithItsTicket) {
  test::RoomdProcess server{{"--rejoin-seconds", "20"}};
  ASSERT_NE(server.port, 0u) << server.Log();
  std::vector<std::unique_ptr<Player>> players;
  auto add = [&] {
    players.push_back(std::make_unique<Player>());
    auto line = std::make_unique<Muffle>(server.port);
    players.back()->line = line.get();
    EXPECT_TRUE(players.back()->client->Connect(std::move(line), fmt::format("127.0.0.1:{}", server.port)));
    return players.back().get();
  };
  auto until = [&](const std::function<bool()>& done, double seconds = 5.0) {
    return test::ServiceUntil(players, done, seconds);
  };
  Player& a = *add();
  Player& b = *add();
  ASSERT_TRUE(until([&] { return a.client->IsConnectedAndReady() && b.client->IsConnectedAndReady(); }));
  ASSERT_TRUE(a.client->CreateRoom("udp", {}));
  ASSERT_TRUE(until([&] { return a.client->InRoom(); }));
  ASSERT_TRUE(b.client->JoinRoom("udp"));
  ASSERT_TRUE(until([&] { return b.client->InRoom() && b.client->CurrentRejoinTicket().has_value(); }));
  ASSERT_TRUE(b.client->Instantiate(b.client->AllocateViewId(), "Hunter", {}, {1, 0, 0, 0}, {}, false));
  ASSERT_TRUE(until([&] { return a.rec.Has("create:200001"); }));
  EXPECT_EQ(b.client->CurrentRejoinTicket()->port, server.port);

  // B's socket goes silent; the client opens a new one and is back before the node notices the old one went.
  b.line->GoSilent();
  ASSERT_TRUE(until([&] { return b.rec.Has("rejoined"); }));
  EXPECT_TRUE(b.client->InRoom());
  EXPECT_EQ(b.client->LocalPlayerId(), 2);
  ASSERT_TRUE(until([&] { return a.rec.Has("back:2"); }));
  a.client->Rpc(5, "RpcAfter", Target::Others, -1, {});
  ASSERT_TRUE(until([&] { return b.rec.Has("rpc:RpcAfter"); }));

  // Then the person's game ends without a word, and starts again with the ticket it kept.
  RejoinTicket ticket = *b.client->CurrentRejoinTicket();
  a.rec.seen.clear();
  b.line->GoSilent();
  b.client.reset();
  // The node times the silent socket out and holds the seat.
  ASSERT_TRUE(until([&] { return a.rec.Has("away:2"); }, 8.0)) << server.Log();
  EXPECT_EQ(a.client->Players().size(), 2u);
  players.push_back(std::make_unique<Player>());
  Player& again = *players.back();
  ASSERT_TRUE(again.client->Rejoin(std::make_unique<EnetClientTransport>(ticket.host, ticket.port, 1000), ticket));
  ASSERT_TRUE(until([&] { return again.client->InRoom(); })) << server.Log();
  EXPECT_EQ(again.client->LocalPlayerId(), 2);
  EXPECT_TRUE(until([&] { return again.rec.Has("create:200001"); }));  // its own view, replayed as to a late joiner
  EXPECT_FALSE(a.rec.Has("left:2"));
  const std::string log = server.Log();
  EXPECT_NE(log.find("player 2 (connection"), std::string::npos);
  EXPECT_NE(log.find("rejoined room 'udp'"), std::string::npos) << log;

  a.client->Disconnect();
  again.client->Disconnect();
  until([] { return false; }, 0.2);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace rooms
