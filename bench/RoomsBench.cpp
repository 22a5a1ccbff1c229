// Room service figures: server fan-out over the loopback, a room over ENet on
// 127.0.0.1, the encode + decode of one call, and the server core's relay of
// one call to a room of six.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "rooms/Batch.h"
#include "rooms/Client.h"
#include "rooms/EnetTransport.h"
#include "rooms/Loopback.h"
#include "rooms/ServerCore.h"

namespace {

using namespace rooms;

// Counts the calls one client receives and, when `latencies` is set, records how long each took.
// The pointer isn't owned. In the ENet bench six Counters append to one vector without a lock,
// which relies on every client being serviced from the bench thread.
struct Counter : ClientListener {
  uint64_t calls = 0;
  std::vector<double>* latencies = nullptr;
  std::chrono::steady_clock::time_point epoch;
  // The first argument is read as a send time only when `latencies` is set. The loopback bench
  // leaves it null, so the 1 it sends there isn't mistaken for a time stamp.
  void OnRpc(const Message& m) override {
    ++calls;
    if (latencies && !m.args.empty())
      if (const int32_t* sentUs = m.args[0].As<int32_t>()) {
        auto nowUs =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - epoch).count();
        latencies->push_back(static_cast<double>(nowUs - *sentUs));
      }
  }
};

// `counter` is declared before `client` because the client is constructed with a reference to it,
// and so it also outlives the client. Holding each Peer by unique_ptr keeps that reference valid
// when the vector grows.
struct Peer {
  Counter counter;
  Client client;
  Peer() : client(ClientConfig{"bench", "eu", {}, {}}, counter) {}
};

void Rooms_FanOutLoopback(benchmark::State& state) {
  ServerConfig config;
  config.messagesPerSecond = 1e12;  // the bench measures delivery, not the flood guard
  config.messageBurst = 1e12;
  LoopbackNetwork net(config);
  std::vector<std::unique_ptr<Peer>> peers;
  // 100 rooms of six make 600 clients. The first of each room creates it and is serviced before
  // the next one joins, so the room is there to be joined.
  for (int r = 0; r < 100; ++r)
    for (int p = 0; p < 6; ++p) {
      peers.push_back(std::make_unique<Peer>());
      Client& c = peers.back()->client;
      c.Connect(net.CreateTransport());
      for (int i = 0; i < 3; ++i) c.Service();
      if (p == 0)
        c.CreateRoom("room" + std::to_string(r), {});
      else
        c.JoinRoom("room" + std::to_string(r));
      for (int i = 0; i < 3; ++i) c.Service();
    }
  const std::vector<Value> args = {Value(1), Value(2.5f), Value(true)};
  // Calls received before the timed loop are subtracted at the end.
  uint64_t before = 0;
  for (auto& p : peers) before += p->counter.calls;
  for (auto _ : state) {
    // With five receivers for each call, one iteration sends 600 calls and can deliver 3,000. The
    // throughput comes from the receivers' counters, not from this product.
    for (auto& p : peers) p->client.Rpc(100001, "RpcMove", Target::Others, -1, args);
    for (auto& p : peers) p->client.Service();
  }
  uint64_t delivered = 0;
  for (auto& p : peers) delivered += p->counter.calls;
  delivered -= before;
  state.SetItemsProcessed(static_cast<int64_t>(delivered));
  state.counters["deliveries/s"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
}
BENCHMARK(Rooms_FanOutLoopback)->Unit(benchmark::kMicrosecond);

void Rooms_EncodeDecodeCall8(benchmark::State& state) {
  Message call{.kind = Kind::Rpc,
               .sender = 2,
               .viewId = 200004,
               .target = Target::All,
               .name = "RpcDamage",
               .args = {Value(12), Value(-1), Value(3.5f), Value(true), Value(std::string("melee")), Value(0.25f),
                        Value(CustomValue{'V', Bytes(12, 1)}), Value(7)}};
  Limits limits;
  // `buffer` and `out` live outside the loop, so each pass reuses the same objects instead of
  // constructing new ones.
  Bytes buffer;
  Message out;
  for (auto _ : state) {
    buffer.clear();
    Encode(call, buffer);
    bool ok = Decode(buffer, limits, out).Ok();
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(out.args.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Rooms_EncodeDecodeCall8);

// Six ENet clients in one room, each sending 60 calls a second for two seconds.
void Rooms_EnetRoom6x60(benchmark::State& state) {
  for (auto _ : state) {
    // Port 0 lets the system pick a free port. The clients read the real one from server.Port()
    // after Start().
    EnetServer server(EnetServerConfig{.bind = "127.0.0.1", .port = 0}, ServerConfig{});
    if (auto started = server.Start(); !started) {
      state.SkipWithError(started.Error().c_str());
      return;
    }
    std::atomic<bool> stop{false};
    // The thread refers to `server` and `stop` on this stack frame, so every exit below must set
    // `stop` and join first. Destroying a joinable std::thread would terminate the process.
    std::thread serverThread([&] {
      while (!stop) server.Service(1);
    });
    std::vector<double> latencies;
    auto epoch = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 6; ++i) {
      peers.push_back(std::make_unique<Peer>());
      peers.back()->counter.latencies = &latencies;
      peers.back()->counter.epoch = epoch;
      peers.back()->client.Connect(std::make_unique<EnetClientTransport>("127.0.0.1", server.Port()));
    }
    auto serviceAll = [&] {
      for (auto& p : peers) {
        p->client.Service();
        p->client.SendOutgoingNow();
      }
    };
    // Services all clients until `done` holds or five seconds pass. The condition is tested before
    // the first pass and once more at the end, so one met by the last pass still counts.
    auto until = [&](auto done) {
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!done() && std::chrono::steady_clock::now() < end) {
        serviceAll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      return done();
    };
    bool ready = until([&] {
      for (auto& p : peers)
        if (!p->client.IsConnectedAndReady()) return false;
      return true;
    });
    peers[0]->client.CreateRoom("bench", {});
    // The others may only join once the creator is in the room. After an earlier failure, && skips
    // the remaining waits.
    ready = ready && until([&] { return peers[0]->client.InRoom(); });
    for (size_t i = 1; i < peers.size(); ++i) peers[i]->client.JoinRoom("bench");
    ready = ready && until([&] {
              for (auto& p : peers)
                if (!p->client.InRoom()) return false;
              return true;
            });
    if (!ready) {
      stop = true;
      serverThread.join();
      state.SkipWithError("clients did not reach the room");
      return;
    }
    latencies.clear();
    uint64_t before = 0;
    for (auto& p : peers) before += p->counter.calls;
    auto start = std::chrono::steady_clock::now();
    // `next` advances by whole periods from the schedule, not from the current time, so a late
    // pass is caught up and the average rate holds. The period is 16,666 us, which gives about 120
    // rounds in two seconds: 720 calls, or 3,600 deliveries to five receivers each.
    auto next = start;
    const auto period = std::chrono::microseconds(1000000 / 60);
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
      if (std::chrono::steady_clock::now() >= next) {
        // The stamp counts microseconds from the same `epoch` the receivers use, so no clocks need
        // matching. An int32_t holds about 35 minutes of them, far more than the waits and the
        // two-second run can take.
        auto nowUs =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - epoch).count();
        for (auto& p : peers)
          p->client.Rpc(100001, "RpcMove", Target::Others, -1, {Value(static_cast<int32_t>(nowUs)), Value(1.0f)});
        next += period;
      }
      serviceAll();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Let the last calls land.
    auto drain = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < drain) serviceAll();
    // The time includes the 200 ms drain, so 3,600 deliveries over about 2.2 s show as roughly
    // 1,640 a second.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    uint64_t delivered = 0;
    for (auto& p : peers) delivered += p->counter.calls;
    delivered -= before;
    for (auto& p : peers) p->client.Disconnect();
    stop = true;
    serverThread.join();
    std::sort(latencies.begin(), latencies.end());
    // Picks by rank from the sorted samples, rounding down: with 3,600 of them, p99 is index
    // 3,563. The empty case must be caught first, because size() - 1 would wrap around.
    auto pct = [&](double q) {
      return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(q * (latencies.size() - 1))];
    };
    state.counters["deliveries/s"] = static_cast<double>(delivered) / seconds;
    state.counters["p50_us"] = pct(0.50);
    state.counters["p99_us"] = pct(0.99);
    // Only this span is reported, since the benchmark uses manual time. Starting the server and
    // filling the room stay out of it.
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(Rooms_EnetRoom6x60)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the server core hands to the network, counted and dropped.
class CountingOutput : public ServerOutput {
 public:
  // Called once for each receiver, so `bytesOut` counts a shared buffer again for every connection
  // it goes to.
  void Send(ConnId, const SharedBytes& bytes, Channel) override {
    ++sends;
    bytesOut += bytes->size();
  }
  void Close(ConnId) override { ++closes; }
  uint64_t sends = 0, bytesOut = 0, closes = 0;
};

// Six connections in one room, straight into the server core.
struct RelayRoom {
  // `out` must come before `core`, which is constructed with a reference to it.
  CountingOutput out;
  ServerCore core;
  explicit RelayRoom(ServerConfig config) : core(std::move(config), out) {
    const Bytes key(16, 7);
    for (ConnId id = 1; id <= 6; ++id) {
      core.OnConnect(id);
      Receive(id, Message{.kind = Kind::Hello,
                          .code = static_cast<int16_t>(kProtocolVersion),
                          .name = "bench",
                          .text = "eu",
                          .payload = key});
    }
    Receive(1, Message{.kind = Kind::CreateRoom, .name = "relay", .text = "p1"});
    for (ConnId id = 2; id <= 6; ++id) Receive(id, Message{.kind = Kind::JoinRoom, .name = "relay", .text = "p"});
    core.Tick();
  }
  void Receive(ConnId id, const Message& m) { core.OnReceive(id, Encode(m), Channel::Reliable); }
};

ServerConfig RelayConfig() {
  ServerConfig config;
  config.messagesPerSecond = 1e12;  // the bench measures the relay, not the flood guard
  config.messageBurst = 1e12;
  return config;
}

// One call of the load tool's shape: a time stamp, a flag, 16 bytes.
Bytes LoadCall() {
  // `sender` is left unset, so the same bytes can be fed in from any of the six connections.
  return Encode(Message{.kind = Kind::Rpc,
                        .viewId = 1,
                        .playerId = -1,
                        .target = Target::Others,
                        .name = "RpcLoad",
                        .args = {Value(123456), Value(true), Value(Bytes(16, 0x5A))}});
}

// Members of a room of six send `packet` (holding `calls` calls) in turn; a
// pass ends every `passEvery` packets, as on a busy node. Counted per delivery.
void RunRelay(benchmark::State& state, const Bytes& packet, int calls, int passEvery) {
  RelayRoom room(RelayConfig());
  if (room.core.MasterOf("relay") < 0 || room.core.Stats().players != 6) {
    state.SkipWithError("the six did not reach the room");
    return;
  }
  // Taken after the room is filled, so the replies to the handshakes and joins don't count as
  // deliveries.
  const uint64_t before = room.out.sends;
  int64_t n = 0;
  for (auto _ : state) {
    // Connection ids run from 1 to 6: n = 5 gives 6, and n = 6 gives 1 again.
    room.core.OnReceive(1 + static_cast<ConnId>(n % 6), packet, Channel::Reliable);
    if (++n % passEvery == 0) room.core.Tick();
  }
  const uint64_t delivered = room.out.sends - before;
  // 1,000 packets of four calls must give exactly 20,000 sends. The loop can end between two
  // Ticks, so this holds only if the sends happen within OnReceive, and any extra send breaks it
  // too.
  if (delivered != static_cast<uint64_t>(n) * calls * 5) {
    state.SkipWithError("a call did not reach the five others");
    return;
  }
  state.SetItemsProcessed(static_cast<int64_t>(delivered));
  state.counters["deliveries/s"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
  // The inverted rate is in seconds: 10 million deliveries a second give 1e-7, which is 100 ns.
  state.counters["ns/delivery"] =
      benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One call from a member to the five others: decode, the sender's rights and
// rate, the stamp, one encode shared by the receivers, and the hand-over of each.
void Relay_CallToRoomOf6(benchmark::State& state) { RunRelay(state, LoadCall(), 1, 256); }
BENCHMARK(Relay_CallToRoomOf6);

// The same calls as a frame-paced client sends them: several in one framed packet.
void Relay_FrameOf4ToRoomOf6(benchmark::State& state) {
  const Bytes call = LoadCall();
  Bytes frame;
  for (int i = 0; i < 4; ++i) AppendToBatch(frame, call);
  // The 4 must match the number of calls batched above, or the delivery check fails. 64 packets of
  // four calls put 256 calls between Ticks, the same as in the single-call bench.
  RunRelay(state, frame, 4, 64);
}
BENCHMARK(Relay_FrameOf4ToRoomOf6);

}  // namespace
