// A real dozivaduv-roomd under a hostile load: oversized ENet packets, floods
// of malformed messages, a room filling its buffered state and replaying it to
// joiner after joiner, and one address holding many connections. An honest
// room's calls keep arriving within milliseconds, memory and log stay bounded.
//
// DOZ_HARDENING_FULL=1 runs the load at the size the faults were first seen
// at (16 x 30 MB packets, 1000 buffered calls of 240 KiB, 20 flooders); the
// default is smaller so the suite stays fast on two cores.
#include <enet/enet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "rooms/Client.h"
#include "rooms/EnetTransport.h"
#include "tests/rooms/RoomdProcess.h"

namespace rooms {
namespace {

using Clock = std::chrono::steady_clock;

// A client that speaks ENet directly, from a chosen loopback address, and
// sends whatever bytes it is given.
class RawPeer {
 public:
  // Binding to fromIp is what makes the server count this peer under that address. The local port
  // stays 0, so the system picks a free one. Connecting only begins here; Service() has to run
  // before connected turns true.
  RawPeer(const char* fromIp, uint16_t port) {
    ENetAddress local{};
    enet_address_set_host_ip(&local, fromIp);
    _host = enet_host_create(&local, 1, 2, 0, 0);
    // Without a host every method does nothing, and the peer counts neither as connected nor as
    // refused.
    if (!_host) return;
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = port;
    _peer = enet_host_connect(_host, &to, 2, 0);
  }
  // Destroying the host sends no goodbye, so the server learns of the loss only by timeout. The
  // last log check of the test relies on that.
  ~RawPeer() {
    if (_host) enet_host_destroy(_host);
  }
  void Service() {
    ENetEvent e;
    // A timeout of 0 takes what is already there without waiting, so one thread can serve all
    // peers in turn. Received packets belong to the caller and must be destroyed.
    while (_host && enet_host_service(_host, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
        connected = false;
        // Stays set for good, since the test counts refused peers from it only after the load has
        // ended.
        disconnected = true;
      }
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
  }
  // Does nothing until the peer is connected. ENet copies the bytes into the packet, so a
  // temporary may be passed; they go out with a later Service().
  void Send(const Bytes& b, bool reliable = true) {
    if (_peer && connected)
      enet_peer_send(_peer, 0, enet_packet_create(b.data(), b.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0));
  }
  bool connected = false;
  bool disconnected = false;

 private:
  ENetHost* _host = nullptr;
  ENetPeer* _peer = nullptr;
};

// Measures the one-way delay of a call. Sender and receiver live in one process and share a steady
// clock, so the difference is exact as long as both count from the same epoch.
struct Latency : ClientListener {
  Clock::time_point epoch = Clock::now();
  std::vector<double> ms;
  std::string failure;
  void OnRpc(const Message& m) override {
    if (m.name != "RpcPing" || m.args.empty()) return;
    // The call carries its send time in microseconds. Sent at 1500000 and received at 1502000
    // gives 2.0 ms. An argument of another type yields null and is skipped.
    if (const int32_t* sentUs = m.args[0].As<int32_t>())
      ms.push_back((std::chrono::duration<double, std::micro>(Clock::now() - epoch).count() - *sentUs) / 1000.0);
  }
  void OnCreateRoomFailed(int16_t, const std::string& why) override { failure = why; }
  // Microseconds in an int32_t last for about 35 minutes, far longer than the few seconds measured
  // here.
  int32_t NowUs() const {
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - epoch).count());
  }
};

// Counts the errors the server reports. The filler's count becomes the number of refused buffered
// calls.
struct Quiet : ClientListener {
  size_t errors = 0;
  void OnErrorInfo(const std::string&) override { ++errors; }
};

// The listener is declared first, so that it exists before the client that reports to it and is
// destroyed after it.
struct Honest {
  Latency listener;
  Client client{ClientConfig{"dozivaduv", "eu", {}, {}}, listener};
};

// No samples at all give 1e9, so the latency bounds fail instead of passing on nothing. The index
// is rounded down: with 400 samples and q = 0.99, 0.99 * 399 = 395.01 picks index 395 of the
// sorted copy.
double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 1e9;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

// Only the clients listed are served, so whoever must act for the condition to come true has to be
// among them. The condition is asked once more after the deadline, in case the last round
// fulfilled it.
template <class Pred>
bool PollUntil(std::vector<Client*> clients, Pred done, double seconds = 5) {
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    for (Client* c : clients) {
      c->Service();
      c->SendOutgoingNow();
    }
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return done();
}

TEST(RoomdHardening, AnHonestRoomKeepsItsPaceWhileOthersSendOversizedPacketsFloodAndFillTheirBuffers) {
  const bool full = std::getenv("DOZ_HARDENING_FULL") != nullptr;
  const int oversizedPeers = full ? 16 : 4;
  const size_t oversizedBytes = full ? 30'000'000 : 8'000'000;
  const int flooders = full ? 20 : 8;
  const int bufferedCalls = full ? 1000 : 60;
  const size_t callBytes = 240 * 1024;
  const int heldConnections = 30;  // over the bound of 24 given below
  const double hostileSeconds = full ? 8 : 4;

  test::RoomdProcess server({"--max-connections-per-address", "24"});
  ASSERT_NE(server.port, 0) << server.Log();
  enet_initialize();

  // The honest room: A calls B a hundred times a second.
  Honest a, b;
  for (Honest* h : {&a, &b})
    ASSERT_TRUE(h->client.Connect(std::make_unique<EnetClientTransport>("127.0.0.1", server.port, 3000)));
  ASSERT_TRUE(PollUntil({&a.client, &b.client},
                        [&] { return a.client.IsConnectedAndReady() && b.client.IsConnectedAndReady(); }));
  a.client.CreateRoom("honest", {});
  ASSERT_TRUE(PollUntil({&a.client}, [&] { return a.client.InRoom(); }));
  b.client.JoinRoom("honest");
  ASSERT_TRUE(PollUntil({&a.client, &b.client}, [&] { return b.client.InRoom(); }));
  b.listener.epoch = a.listener.epoch;
  const size_t rssBefore = server.RssKb();
  const size_t linesBefore = server.LogLines();

  std::atomic<bool> stop{false};
  std::atomic<int> refusedHeld{0};
  std::atomic<size_t> bufferRefusals{0};
  std::atomic<int> joins{0};
  std::thread hostile([&] {
    std::vector<std::unique_ptr<RawPeer>> peers;
    std::vector<RawPeer*> held, oversized, flood;
    auto add = [&](const char* ip, std::vector<RawPeer*>& into, int n) {
      for (int i = 0; i < n; ++i) {
        peers.push_back(std::make_unique<RawPeer>(ip, server.port));
        into.push_back(peers.back().get());
      }
    };
    add("127.0.0.2", held, heldConnections);
    add("127.0.0.3", oversized, oversizedPeers);
    add("127.0.0.4", flood, flooders);
    const Bytes hello = Encode(Message{.kind = Kind::Hello, .code = kProtocolVersion, .name = "hostile"});
    const Bytes garbage = {static_cast<uint8_t>(Kind::Rpc), 1, 2, 3};

    // One client fills a room's buffered state, others join and leave it again and again.
    Quiet fillerListener;
    Client filler(ClientConfig{"dozivaduv", "eu", {}, {}}, fillerListener);
    filler.Connect(std::make_unique<EnetClientTransport>("127.0.0.1", server.port, 3000));
    std::vector<std::unique_ptr<Quiet>> joinerListeners;
    std::vector<std::unique_ptr<Client>> joiners;
    for (int i = 0; i < 3; ++i) {
      joinerListeners.push_back(std::make_unique<Quiet>());
      joiners.push_back(std::make_unique<Client>(ClientConfig{"dozivaduv", "eu", {}, {}}, *joinerListeners.back()));
      joiners.back()->Connect(std::make_unique<EnetClientTransport>("127.0.0.1", server.port, 3000));
    }
    bool sentOversized = false, created = false;
    int calls = 0;
    // Two byte arrays: one may hold at most 128 KiB.
    std::vector<Value> big = {Value(Bytes(120 * 1024, 9)), Value(Bytes(callBytes - 120 * 1024 - 128, 9))};
    while (!stop) {
      for (auto& p : peers) p->Service();
      for (RawPeer* p : oversized)
        if (p->connected && !sentOversized) p->Send(Bytes(oversizedBytes, 0xEE));
      sentOversized =
          sentOversized || std::all_of(oversized.begin(), oversized.end(), [](RawPeer* p) { return p->connected; });
      for (RawPeer* p : flood) {
        if (!p->connected) continue;
        p->Send(hello);  // after the first, each is "handshake already done"
        for (int i = 0; i < 20; ++i) p->Send(garbage);
      }
      filler.Service();
      if (filler.IsConnectedAndReady() && !created && !filler.InRoom()) created = filler.CreateRoom("big", {});
      if (filler.InRoom() && calls < bufferedCalls) {
        for (int i = 0; i < 10 && calls < bufferedCalls; ++i, ++calls)
          filler.Rpc(5, "RpcHoard", Target::AllBuffered, -1, big);
      }
      filler.SendOutgoingNow();
      for (auto& j : joiners) {
        j->Service();
        if (calls >= bufferedCalls / 2) {
          if (j->IsConnectedAndReady() && !j->InRoom() && j->State() != ClientState::Joining && j->JoinRoom("big"))
            ++joins;
          else if (j->InRoom())
            j->LeaveRoom();
        }
        j->SendOutgoingNow();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int refused = 0;
    for (RawPeer* p : held) refused += p->disconnected;
    refusedHeld = refused;
    bufferRefusals = fillerListener.errors;
    filler.Disconnect();
    for (auto& j : joiners) j->Disconnect();
    for (int i = 0; i < 20; ++i) {
      filler.Service();
      for (auto& j : joiners) j->Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  // Pings through the whole hostile phase; an honest create from another address midway.
  Honest c;
  ASSERT_TRUE(c.client.Connect(std::make_unique<EnetClientTransport>("127.0.0.1", server.port, 3000)));
  const double waitBefore = server.WaitSeconds() + test::ThisThreadWaitSeconds();
  auto start = Clock::now();
  auto nextPing = start;
  size_t sent = 0;
  size_t peakRss = 0;
  bool askedCreate = false;
  while (Clock::now() - start < std::chrono::duration<double>(hostileSeconds)) {
    if (Clock::now() >= nextPing) {
      a.client.Rpc(5, "RpcPing", Target::Others, -1, {Value(a.listener.NowUs())});
      ++sent;
      nextPing += std::chrono::milliseconds(10);
    }
    for (Client* cl : {&a.client, &b.client, &c.client}) {
      cl->Service();
      cl->SendOutgoingNow();
    }
    if (!askedCreate && c.client.IsConnectedAndReady() && Clock::now() - start > std::chrono::seconds(1))
      askedCreate = c.client.CreateRoom("honest-2", {});
    peakRss = std::max(peakRss, server.RssKb());
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const size_t lines = server.LogLines() - linesBefore;
  // What the machine held the node's loop and this thread (the honest clients) from their cores meanwhile.
  const double withheldMs = 1000 * (server.WaitSeconds() + test::ThisThreadWaitSeconds() - waitBefore);
  stop = true;
  hostile.join();
  PollUntil(
      {&a.client, &b.client, &c.client}, [&] { return b.listener.ms.size() >= sent; }, 1);

  const double p50 = Percentile(b.listener.ms, 0.5), p99 = Percentile(b.listener.ms, 0.99);
  std::printf(
      "honest room: %zu of %zu calls, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n"
      "server RSS: %zu KiB before, %zu KiB peak during the load (high-water mark %zu KiB)\n"
      "server log: %zu lines in %.1f s = %.1f lines/s\n"
      "held connections refused: %d of %d; buffered calls refused: %zu; joins asked: %d\n"
      "the machine withheld %.1f ms from the node and the honest clients\n",
      b.listener.ms.size(), sent, p50, p99, Percentile(b.listener.ms, 1.0), rssBefore, peakRss, server.PeakRssKb(),
      lines, elapsed, static_cast<double>(lines) / elapsed, refusedHeld.load(), heldConnections, bufferRefusals.load(),
      joins.load(), withheldMs);

  // Bounds generous enough for a loaded two-core machine, far below the faults (p50 70-93 ms, 393 MB, 1.29 GB,
  // 1800 lines/s); the latency bounds net of the time the machine withheld.
  EXPECT_GE(b.listener.ms.size(), sent * 95 / 100);
  EXPECT_LT(p50, 10.0 + withheldMs / 2);
  EXPECT_LT(p99, 100.0 + withheldMs);
  EXPECT_LT(server.PeakRssKb(), 160u * 1024);
  EXPECT_LT(static_cast<double>(lines) / elapsed, 150.0);
  EXPECT_EQ(refusedHeld.load(), heldConnections - 24);
  EXPECT_GT(bufferRefusals.load(), 0u);
  EXPECT_GT(joins.load(), 0);
  EXPECT_TRUE(c.client.InRoom()) << c.listener.failure;
  // The flooders vanished without a goodbye: when they time out, each tells what its log held back.
  auto heldBack = [&] { return server.Log().find("more log line(s) held back") != std::string::npos; };
  PollUntil({&a.client, &b.client, &c.client}, heldBack, 5);
  const std::string log = server.Log();
  EXPECT_NE(log.find("over the bound of 24 connections per address"), std::string::npos);
  EXPECT_TRUE(heldBack());

  for (Client* cl : {&a.client, &b.client, &c.client}) cl->Disconnect();
  EXPECT_EQ(server.Stop(), 0) << log.substr(0, 2000);
  enet_deinitialize();
}

}  // namespace
}  // namespace rooms
