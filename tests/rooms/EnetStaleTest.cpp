// What waited unread in a node's socket through a stall: a node with time to
// spare relays all of it; one that could not work it off in time refuses the
// calls that waited too long (the sender is told) and relays what comes
// after them on time.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "rooms/Client.h"
#include "rooms/EnetTransport.h"

namespace rooms {
namespace {

struct Calls : ClientListener {
  int received = 0;
  std::vector<std::string> notices;
  void OnRpc(const Message&) override { ++received; }
  void OnErrorInfo(const std::string& text) override { notices.push_back(text); }
};

struct Member {
  Calls calls;
  Client client{ClientConfig{"test", "eu", {}, {}}, calls};
};

struct StallCase {
  const char* name;
  double drainInFullSeconds;  // negative: never in full
  bool stalledCallsRelayed;
};

class EnetStale : public ::testing::TestWithParam<StallCase> {
 protected:
  EnetServer server{
      EnetServerConfig{
          .bind = "127.0.0.1", .port = 0, .staleMs = 50, .drainInFullSeconds = GetParam().drainInFullSeconds},
      ServerConfig{}};
  Member a, b;

  void SetUp() override {
    ASSERT_TRUE(server.Start().Ok());
    for (Member* m : {&a, &b})
      ASSERT_TRUE(m->client.Connect(std::make_unique<EnetClientTransport>("127.0.0.1", server.Port())));
    ASSERT_TRUE(Until([&] { return a.client.IsConnectedAndReady() && b.client.IsConnectedAndReady(); }));
    a.client.CreateRoom("stale", {});
    ASSERT_TRUE(Until([&] { return a.client.InRoom(); }));
    b.client.JoinRoom("stale");
    ASSERT_TRUE(Until([&] { return b.client.InRoom(); }));
  }
  // One frame of the clients; the server's pass first unless it is stalled.
  void Frame(bool serve, bool aCalls) {
    if (serve) server.Service(0);
    for (Member* m : {&a, &b}) {
      m->client.Service();
      if (m == &a && aCalls) a.client.Rpc(1, "RpcStep", Target::Others, -1, {Value(1)});
      m->client.SendOutgoingNow();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  template <class F>
  bool Until(F done) {
    for (int i = 0; i < 2000 && !done(); ++i) Frame(true, false);
    return done();
  }
};

TEST_P(EnetStale, CallsThatWaitedThroughAStallAreRelayedOnlyByANodeThatCanWorkThemOffInTime) {
  // Every call of the stall waits at least 150 ms: three times the node's bound.
  for (int i = 0; i < 20; ++i) Frame(false, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ASSERT_TRUE(Until([&] { return server.Backlog(1) + server.Backlog(2) == 0 && server.Stats().admission == 1; }));
  for (int i = 0; i < 50; ++i) Frame(true, false);
  if (GetParam().stalledCallsRelayed) {
    EXPECT_EQ(b.calls.received, 20);
    EXPECT_TRUE(a.calls.notices.empty());
  } else {
    EXPECT_EQ(b.calls.received, 0);
    ASSERT_EQ(a.calls.notices.size(), 1u);
    EXPECT_NE(a.calls.notices[0].find("busy"), std::string::npos) << a.calls.notices[0];
  }
  // Then on time again: what is sent now is relayed in full.
  const int before = b.calls.received;
  for (int i = 0; i < 20; ++i) Frame(true, true);
  ASSERT_TRUE(Until([&] { return b.calls.received == before + 20; })) << b.calls.received - before;
}

INSTANTIATE_TEST_SUITE_P(Stall, EnetStale,
                         ::testing::Values(StallCase{"WithTimeToSpare", 0.5, true},
                                           StallCase{"NearItsCapacity", -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rooms
