// dozivaduv-roomd with its WebSocket listener: browser-like clients and ENet
// clients in one room, under the same core's rules.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "rooms/Client.h"
#include "rooms/EnetTransport.h"
#include "rooms/WebSocketClient.h"
#include "rooms/WebSocketFrame.h"
#include "tests/rooms/RoomdProcess.h"
#include "tests/rooms/ServiceUntil.h"

namespace rooms {
namespace {

struct Recorder : ClientListener {
  std::vector<std::string> seen;
  std::vector<int32_t> senders;
  void OnJoinedRoom() override { seen.push_back("joined"); }
  void OnPlayerLeft(const PlayerRecord& p) override { seen.push_back(fmt::format("left:{}", p.id)); }
  void OnRpc(const Message& m) override {
    seen.push_back(fmt::format("rpc:{}:{}", m.name, m.sender));
    senders.push_back(m.sender);
  }
  void OnVoice(int32_t sender, const Bytes& frame) override {
    seen.push_back(fmt::format("voice:{}:{}", sender, frame.size()));
  }
  void OnPlayerPropertiesChanged(const PlayerRecord& p, const PropertyTable&) override {
    seen.push_back(fmt::format("props:{}", p.id));
  }
  bool Has(const std::string& s) const { return std::find(seen.begin(), seen.end(), s) != seen.end(); }
};

struct Player {
  Recorder rec;
  std::unique_ptr<Client> client = std::make_unique<Client>(ClientConfig{"dozivaduv", "eu", {}, {}}, rec);
};

class RoomdWebSocketTest : public ::testing::Test {
 protected:
  // A tab that closes without a goodbye keeps its seat a second, then leaves.
  test::RoomdProcess server{{"--ws-port", "0", "--rejoin-seconds", "1"}};
  std::vector<std::unique_ptr<Player>> players;
  Player& AddEnet() {
    players.push_back(std::make_unique<Player>());
    EXPECT_TRUE(players.back()->client->Connect(std::make_unique<EnetClientTransport>("127.0.0.1", server.port, 1000)));
    return *players.back();
  }
  Player& AddWebSocket() {
    players.push_back(std::make_unique<Player>());
    EXPECT_TRUE(
        players.back()->client->Connect(std::make_unique<WebSocketClientTransport>("127.0.0.1", server.wsPort, 2000)));
    return *players.back();
  }
  bool Until(const std::function<bool()>& done, double seconds = 5.0) {
    return test::ServiceUntil(players, done, seconds);
  }
};

TEST_F(RoomdWebSocketTest, AWebSocketPlayerAndAnEnetPlayerShareARoomWithStampedCallsVoiceAndTheMastersSwitch) {
  ASSERT_NE(server.port, 0) << server.Log();
  ASSERT_NE(server.wsPort, 0) << server.Log();
  Player& enet = AddEnet();
  Player& web = AddWebSocket();
  ASSERT_TRUE(Until([&] { return enet.client->IsConnectedAndReady() && web.client->IsConnectedAndReady(); }))
      << server.Log();
  ASSERT_TRUE(web.client->CreateRoom("mixed", {}));
  ASSERT_TRUE(Until([&] { return web.client->InRoom(); }));
  ASSERT_TRUE(enet.client->JoinRoom("mixed"));
  ASSERT_TRUE(Until([&] { return enet.client->InRoom() && web.client->Players().size() == 2; }));
  EXPECT_EQ(enet.client->Players().size(), 2u);
  EXPECT_EQ(web.client->MasterId(), web.client->LocalPlayerId());

  // Calls both ways, each stamped by the node with its real sender.
  web.client->Rpc(5, "RpcFromBrowser", Target::Others, -1, {Value(1)});
  enet.client->Rpc(5, "RpcFromDesktop", Target::AllViaServer, -1, {Value(2)});
  enet.client->SetLocalProperties({{"score", Value(7)}});
  int32_t webId = web.client->LocalPlayerId(), enetId = enet.client->LocalPlayerId();
  // Voice frames, an unreliable kind, each way.
  const Bytes frame24(24, 1), frame40(40, 2);
  web.client->SendVoice(frame24);
  enet.client->SendVoice(frame40);
  ASSERT_TRUE(Until([&] {
    return enet.rec.Has(fmt::format("rpc:RpcFromBrowser:{}", webId)) &&
           web.rec.Has(fmt::format("rpc:RpcFromDesktop:{}", enetId)) && web.rec.Has(fmt::format("props:{}", enetId)) &&
           enet.rec.Has(fmt::format("voice:{}:24", webId)) && web.rec.Has(fmt::format("voice:{}:40", enetId));
  })) << server.Log()
      << "\nENet client saw: " << fmt::format("{}", fmt::join(enet.rec.seen, " "))
      << "\nWebSocket client saw: " << fmt::format("{}", fmt::join(web.rec.seen, " "));

  // The browser leaves: the desktop player hears it and becomes master.
  web.client->Disconnect();
  ASSERT_TRUE(Until([&] { return enet.rec.Has(fmt::format("left:{}", webId)); })) << server.Log();
  EXPECT_EQ(enet.client->MasterId(), enetId);
  enet.client->Disconnect();
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(RoomdWebSocketTest, ABrowserTabThatClosesWithoutAGoodbyeLeavesItsRoom) {
  Player& enet = AddEnet();
  Player& web = AddWebSocket();
  ASSERT_TRUE(Until([&] { return enet.client->IsConnectedAndReady() && web.client->IsConnectedAndReady(); }));
  ASSERT_TRUE(enet.client->CreateRoom("vanish", {}));
  ASSERT_TRUE(Until([&] { return enet.client->InRoom(); }));
  ASSERT_TRUE(web.client->JoinRoom("vanish"));
  ASSERT_TRUE(Until([&] { return web.client->InRoom() && enet.client->Players().size() == 2; }));
  int32_t webId = web.client->LocalPlayerId();
  // The tab closes: its socket goes without a goodbye.
  players[1]->client.reset();
  ASSERT_TRUE(Until([&] { return enet.rec.Has(fmt::format("left:{}", webId)); }, 8.0)) << server.Log();
}

// A hostile browser: bytes that are no packet of ours, and a message past the
// bound. The node logs them, closes the oversized sender, and the room goes on.
struct HostileEvents : TransportEvents {
  bool connected = false, disconnected = false;
  void OnTransportConnected() override { connected = true; }
  void OnTransportMessage(std::span<const uint8_t>, Channel) override {}
  void OnTransportDisconnected(DisconnectCause) override { disconnected = true; }
};

TEST_F(RoomdWebSocketTest, BadBytesFromAWebSocketAreLoggedAndAnOversizedSenderIsClosedWhileTheRoomGoesOn) {
  Player& enet = AddEnet();
  Player& web = AddWebSocket();
  ASSERT_TRUE(Until([&] { return enet.client->IsConnectedAndReady() && web.client->IsConnectedAndReady(); }));
  ASSERT_TRUE(enet.client->CreateRoom("hostile", {}));
  ASSERT_TRUE(Until([&] { return enet.client->InRoom(); }));
  ASSERT_TRUE(web.client->JoinRoom("hostile"));
  ASSERT_TRUE(Until([&] { return web.client->InRoom() && enet.client->Players().size() == 2; }));

  WebSocketClientTransport raw("127.0.0.1", server.wsPort, 2000);
  HostileEvents events;
  ASSERT_TRUE(raw.Connect());
  ASSERT_TRUE(Until([&] {
    raw.Poll(events);
    return events.connected;
  }));
  // A channel no transport has, and a message far past the message bound.
  raw.Send(Bytes{1, 2, 3}, static_cast<Channel>(7));
  raw.Send(Bytes(Limits{}.maxMessageBytes + 4096, 0x41), Channel::Reliable);
  raw.Flush();
  ASSERT_TRUE(Until([&] {
    raw.Flush();
    raw.Poll(events);
    return events.disconnected;
  })) << server.Log();
  EXPECT_NE(server.Log().find("a message over"), std::string::npos) << server.Log();

  // The room's own players still talk.
  web.client->Rpc(5, "RpcStillHere", Target::Others, -1, {Value(3)});
  ASSERT_TRUE(Until([&] { return enet.rec.Has(fmt::format("rpc:RpcStillHere:{}", web.client->LocalPlayerId())); }));
  // The node stops cleanly with browsers still in its room.
  EXPECT_EQ(server.Stop(), 0) << server.Log();
}

}  // namespace
}  // namespace rooms
