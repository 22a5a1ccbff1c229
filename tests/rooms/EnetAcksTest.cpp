// A client that takes in, sends and flushes once a frame acknowledges what it
// read in its flush's datagram: one datagram a frame, not one more for the
// acknowledgements, and a client with nothing to send, or one that only
// polls, still acknowledges everything.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "rooms/Client.h"
#include "rooms/EnetTransport.h"

namespace rooms {
namespace {

struct Calls : ClientListener {
  int received = 0;
  void OnRpc(const Message&) override { ++received; }
};

struct Member {
  Calls calls;
  Client client{ClientConfig{"test", "eu", {}, {}}, calls};
};

class EnetAcks : public ::testing::Test {
 protected:
  EnetServer server{EnetServerConfig{.bind = "127.0.0.1", .port = 0}, ServerConfig{}};
  Member a, b;

  void SetUp() override {
    ASSERT_TRUE(server.Start().Ok());
    for (Member* m : {&a, &b})
      ASSERT_TRUE(m->client.Connect(std::make_unique<EnetClientTransport>("127.0.0.1", server.Port())));
    ASSERT_TRUE(Until([&] { return a.client.IsConnectedAndReady() && b.client.IsConnectedAndReady(); }));
    a.client.CreateRoom("acks", {});
    ASSERT_TRUE(Until([&] { return a.client.InRoom(); }));
    b.client.JoinRoom("acks");
    ASSERT_TRUE(Until([&] { return b.client.InRoom(); }));
  }
  // One frame of both clients, each one poll and one flush, after a server pass.
  void Frame(bool aSends, bool bSends, bool bFlushes = true) {
    server.Service(0);
    a.client.Service();
    if (aSends) a.client.Rpc(1, "RpcStep", Target::Others, -1, {Value(1)});
    a.client.SendOutgoingNow();
    b.client.Service();
    if (bSends) b.client.Rpc(1, "RpcStep", Target::Others, -1, {Value(2)});
    if (bFlushes) b.client.SendOutgoingNow();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  template <class F>
  bool Until(F done) {
    for (int i = 0; i < 2000 && !done(); ++i) Frame(false, false);
    return done();
  }
  size_t InFlight() const { return server.Backlog(1) + server.Backlog(2); }
};

TEST_F(EnetAcks, BothSendingEveryFrameMakeOneDatagramEachAFrame) {
  const int frames = 200;
  const uint64_t before = server.Stats().datagramsIn;
  for (int f = 0; f < frames; ++f) Frame(true, true);
  const double perClientFrame = static_cast<double>(server.Stats().datagramsIn - before) / (2.0 * frames);
  // Two a frame when the acknowledgements go alone; a few pings and late reads on top of one.
  EXPECT_LT(perClientFrame, 1.25);
  EXPECT_GT(perClientFrame, 0.75);
  ASSERT_TRUE(Until([&] { return a.calls.received == frames && b.calls.received == frames && InFlight() == 0; }))
      << a.calls.received << " " << b.calls.received << " in flight " << InFlight();
}

TEST_F(EnetAcks, AClientWithNothingToSendOrThatOnlyPollsStillAcknowledges) {
  // Silent but flushing: its flush carries the acknowledgements alone.
  for (int f = 0; f < 100; ++f) Frame(true, false);
  ASSERT_TRUE(Until([&] { return b.calls.received == 100 && InFlight() == 0; }))
      << b.calls.received << " in flight " << InFlight();
  // Polling, never flushing: each poll sends what the one before it held.
  for (int f = 0; f < 100; ++f) Frame(true, false, false);
  for (int f = 0; f < 50 && InFlight() > 0; ++f) Frame(false, false, false);
  EXPECT_EQ(InFlight(), 0u);
  EXPECT_EQ(b.calls.received, 200);
}

}  // namespace
}  // namespace rooms
