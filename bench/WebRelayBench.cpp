// The node's cost per delivery over its two listeners: six clients in one
// room over ENet, or six over WebSockets (as browsers play), each sending
// calls at a steady rate; the node (ENet server with its WebSocket listener
// attached, the loop of dozivaduv-roomd) runs on its own thread, whose CPU
// time is divided by the calls delivered.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "rooms/Client.h"
#include "rooms/EnetTransport.h"
#include "rooms/WebSocketClient.h"
#include "rooms/WebSocketListener.h"

namespace {

using namespace rooms;

// Counts on the benchmark's own thread, the only one that services the members, so a plain integer
// is enough.
struct Calls : ClientListener {
  uint64_t calls = 0;
  void OnRpc(const Message&) override { ++calls; }
};

// The client reports into `counter`, so `counter` is declared first: it is built before the client
// and destroyed after it.
struct Member {
  Calls counter;
  Client client{ClientConfig{"bench", "eu", {}, {}}, counter};
};

// The clock covers only the calling thread and leaves out time spent asleep, so the node's cost
// has to be read from inside the node's thread.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// state.range(0): 0 ENet, 1 WebSocket; each member sends 500 calls a second for two seconds.
void Relay_NodeRoomOf6(benchmark::State& state) {
  const bool webSocket = state.range(0) == 1;
  state.SetLabel(webSocket ? "WebSocket" : "ENet");
  for (auto _ : state) {
    ServerConfig core;
    core.messagesPerSecond = 1e9;  // the flood guard is not what is measured
    core.messageBurst = 1e9;
    // Port 0 lets the system pick a free port; the clients ask for the real one through Port().
    EnetServer server(EnetServerConfig{.bind = "127.0.0.1", .port = 0}, core);
    WebSocketListener ws(WebSocketListenerConfig{.bind = "127.0.0.1", .port = 0}, server.Core());
    if (!server.Start() || !ws.Start()) {
      state.SkipWithError("the node could not listen");
      return;
    }
    // `ws` was built with the default firstConnId, so a default config yields the same number
    // here. Setting it in one place means setting it in both.
    server.AttachListener(WebSocketListenerConfig{}.firstConnId, ws);
    std::atomic<bool> stop{false}, measuring{false};
    std::atomic<double> cpu{0};
    std::thread node([&] {
      double from = 0;
      bool was = false;
      while (!stop) {
        server.Service(1);
        ws.Service();
        // Acts only on a change of the flag: the rising edge stores the starting CPU time, the
        // falling edge publishes the difference.
        if (measuring != was) {
          was = measuring;
          if (was)
            from = ThreadCpuSeconds();
          else
            cpu = ThreadCpuSeconds() - from;
        }
      }
    });
    std::vector<std::unique_ptr<Member>> members;
    for (int i = 0; i < 6; ++i) {
      members.push_back(std::make_unique<Member>());
      if (webSocket)
        members.back()->client.Connect(std::make_unique<WebSocketClientTransport>("127.0.0.1", ws.Port()));
      else
        members.back()->client.Connect(std::make_unique<EnetClientTransport>("127.0.0.1", server.Port()));
    }
    auto serviceAll = [&] {
      for (auto& m : members) {
        m->client.Service();
        m->client.SendOutgoingNow();
      }
    };
    auto until = [&](auto done) {
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!done() && std::chrono::steady_clock::now() < end) {
        serviceAll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      // Asked once more after the deadline, so a condition met in the last pass still counts.
      return done();
    };
    auto all = [&](auto pred) {
      for (auto& m : members)
        if (!pred(m->client)) return false;
      return true;
    };
    bool ready = until([&] { return all([](Client& c) { return c.IsConnectedAndReady(); }); });
    members[0]->client.CreateRoom("bench", {});
    // The others join only once the creator is in, so the room exists by then.
    ready = ready && until([&] { return members[0]->client.InRoom(); });
    for (size_t i = 1; i < members.size(); ++i) members[i]->client.JoinRoom("bench");
    ready = ready && until([&] { return all([](Client& c) { return c.InRoom(); }); });
    if (!ready) {
      stop = true;
      // A thread must be joined before it goes out of scope, or std::terminate ends the program.
      node.join();
      state.SkipWithError("the members did not reach the room");
      return;
    }
    uint64_t before = 0;
    for (auto& m : members) before += m->counter.calls;
    measuring = true;
    auto start = std::chrono::steady_clock::now(), next = start;
    const auto period = std::chrono::microseconds(2000);
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
      if (std::chrono::steady_clock::now() >= next) {
        // Each round makes 6 x 5 = 30 deliveries; 1,000 rounds of 2 ms give about 30,000.
        for (auto& m : members) m->client.Rpc(100001, "RpcMove", Target::Others, -1, {Value(1), Value(1.0f)});
        // Advancing from the planned time, not from now, lets a late pass catch up and keeps the
        // average rate.
        next += period;
      }
      serviceAll();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Calls still under way are received and counted while the node's time is still being
    // measured.
    auto drain = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < drain) serviceAll();
    measuring = false;
    // Gives the node's loop time to see the falling edge. If `stop` came first, the loop could end
    // with `cpu` still 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint64_t delivered = 0;
    for (auto& m : members) delivered += m->counter.calls;
    delivered -= before;
    for (auto& m : members) m->client.Disconnect();
    serviceAll();
    stop = true;
    node.join();
    state.counters["deliveries"] = static_cast<double>(delivered);
    // Seconds to nanoseconds per call: 0.3 s over 30,000 deliveries is 10,000 ns.
    state.counters["node_ns/delivery"] = delivered ? cpu * 1e9 / static_cast<double>(delivered) : 0;
    // The 2 s of sending plus the 0.3 s drain; it must follow those durations if they change.
    state.SetIterationTime(2.3);
  }
}
BENCHMARK(Relay_NodeRoomOf6)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
