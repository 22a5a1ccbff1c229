// The WebSocket listener in this process, on the same core as an ENet
// server: what it does for a browser that falls behind.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "rooms/Client.h"
#include "rooms/EnetTransport.h"
#include "rooms/WebSocketClient.h"
#include "rooms/WebSocketListener.h"

namespace rooms {
namespace {

struct Heard : ClientListener {
  uint64_t voice = 0;
  std::vector<std::string> calls;
  void OnVoice(int32_t, const Bytes&) override { ++voice; }
  void OnRpc(const Message& m) override { calls.push_back(m.name); }
};

struct Member {
  Heard heard;
  Client client{ClientConfig{"dozivaduv", "eu", {}, {}}, heard};
  bool polled = true;  // a browser tab in the background reads nothing
};

TEST(WebSocketListenerTest, APeerThatFallsBehindHasItsStalestStatesSkippedButEveryReliableMessageInOrder) {
  ServerConfig core;
  // The flood guard is not what this is about.
  core.messagesPerSecond = core.messageBurst = core.statesPerSecond = core.stateBurst = 1e9;
  EnetServer server(EnetServerConfig{.bind = "127.0.0.1", .port = 0}, core);
  WebSocketListenerConfig config{.bind = "127.0.0.1", .port = 0};
  config.maxQueuedStateBytesPerPeer = 16 * 1024;
  WebSocketListener ws(config, server.Core());
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(ws.Start());
  server.AttachListener(config.firstConnId, ws);

  Member sender, slow;
  sender.client.Connect(std::make_unique<WebSocketClientTransport>("127.0.0.1", ws.Port()));
  slow.client.Connect(std::make_unique<WebSocketClientTransport>("127.0.0.1", ws.Port()));
  size_t mostWaiting = 0;
  auto pass = [&] {
    server.Service(0);
    ws.Service();
    for (Member* m : {&sender, &slow})
      if (m->polled) {
        m->client.Service();
        m->client.SendOutgoingNow();
      }
    mostWaiting = std::max(mostWaiting, ws.Backlog(config.firstConnId + 1));
  };
  auto until = [&](const std::function<bool()>& done, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) pass();
    return done();
  };
  ASSERT_TRUE(until([&] { return sender.client.IsConnectedAndReady() && slow.client.IsConnectedAndReady(); }));
  ASSERT_TRUE(sender.client.CreateRoom("behind", {}));
  ASSERT_TRUE(until([&] { return sender.client.InRoom(); }));
  ASSERT_TRUE(slow.client.JoinRoom("behind"));
  ASSERT_TRUE(until([&] { return slow.client.InRoom() && sender.client.Players().size() == 2; }));

  // The slow one stops reading while far more voice than any socket buffer holds goes its way,
  // with a call before and after it.
  slow.polled = false;
  sender.client.Rpc(5, "RpcFirst", Target::Others, -1, {});
  const Bytes frame(1000, 7);
  const int frames = 40000;
  for (int i = 0; i < frames; ++i) {
    sender.client.SendVoice(frame);
    if (i % 50 == 0) pass();
  }
  sender.client.Rpc(5, "RpcLast", Target::Others, -1, {});
  for (int i = 0; i < 200; ++i) pass();
  EXPECT_GT(ws.Stats().statesSkipped, 0u);
  // What waits for it stays near the state bound, whatever was sent.
  EXPECT_LE(mostWaiting, config.maxQueuedStateBytesPerPeer + 4096);

  slow.polled = true;
  ASSERT_TRUE(until([&] { return slow.heard.calls.size() == 2; })) << slow.heard.calls.size();
  EXPECT_EQ(slow.heard.calls, (std::vector<std::string>{"RpcFirst", "RpcLast"}));
  EXPECT_LT(slow.heard.voice, static_cast<uint64_t>(frames));
  EXPECT_GT(slow.heard.voice, 0u);
}

}  // namespace
}  // namespace rooms
