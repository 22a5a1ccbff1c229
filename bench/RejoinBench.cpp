// Figures of the return to a held seat over the loopback: the time from the
// line coming back to the player acting again (its client's own back-off
// included), the bytes the node sends a returning client, and what the node
// keeps per held seat.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "rooms/Client.h"
#include "rooms/Loopback.h"

namespace {

using namespace rooms;
using Clock = std::chrono::steady_clock;

struct Listener : ClientListener {
  uint64_t acted = 0;
  void OnRpc(const Message& m) override { acted += m.name == "RpcActed"; }
};

// Counts what reaches the client through it.
class Counted : public ClientTransport, private TransportEvents {
 public:
  explicit Counted(std::unique_ptr<ClientTransport> inner) : _inner(std::move(inner)) {}
  bool Connect() override { return _inner->Connect(); }
  void Send(const Bytes& b, Channel c) override { _inner->Send(b, c); }
  void Poll(TransportEvents& e) override {
    _events = &e;
    _inner->Poll(*this);
  }
  void Flush() override { _inner->Flush(); }
  void Disconnect() override { _inner->Disconnect(); }
  uint64_t bytesIn = 0;

 private:
  void OnTransportConnected() override { _events->OnTransportConnected(); }
  void OnTransportMessage(std::span<const uint8_t> b, Channel c) override {
    bytesIn += b.size();
    _events->OnTransportMessage(b, c);
  }
  void OnTransportDisconnected(DisconnectCause c) override { _events->OnTransportDisconnected(c); }
  std::unique_ptr<ClientTransport> _inner;
  TransportEvents* _events = nullptr;
};

struct Peer {
  Listener listener;
  Client client;
  Counted* line = nullptr;
  Peer() : client(ClientConfig{"bench", "eu", {}, {}}, listener) {}
};

// A room of six over one loopback; each player made `views` objects with one buffered call each.
struct Room6 {
  LoopbackNetwork net;
  std::vector<std::unique_ptr<Peer>> peers;
  explicit Room6(int views, const std::string& name = "r")
      : net(ServerConfig{.messagesPerSecond = 1e9, .messageBurst = 1e9, .rejoinSeconds = 60}) {
    for (int p = 0; p < 6; ++p) {
      peers.push_back(std::make_unique<Peer>());
      Peer& peer = *peers.back();
      auto line = std::make_unique<Counted>(net.CreateTransport());
      peer.line = line.get();
      peer.client.Connect(std::move(line));
      Pump();
      if (p == 0)
        peer.client.CreateRoom(name, {});
      else
        peer.client.JoinRoom(name);
      Pump();
    }
    for (auto& peer : peers)
      for (int v = 0; v < views; ++v) {
        int32_t id = peer->client.AllocateViewId();
        peer->client.Instantiate(id, "Hunter", {1, 2, 3}, {1, 0, 0, 0}, {Value(v), Value(std::string("crate"))}, false);
        peer->client.Rpc(id, "RpcSetColour", Target::AllBuffered, -1, {Value(v)});
      }
    Pump();
  }
  void Pump(int rounds = 3) {
    for (int i = 0; i < rounds; ++i)
      for (auto& p : peers) p->client.Service();
  }
};

// The line comes back; the figure is the time until another player has the returner's call.
void Rejoin_LoopbackBackToActing(benchmark::State& state) {
  Room6 room(static_cast<int>(state.range(0)));
  Peer& away = *room.peers[1];
  Peer& other = *room.peers[0];
  std::vector<double> seconds;
  for (auto _ : state) {
    ConnId conn = room.net.Server().ConnectionOf("r", away.client.LocalPlayerId());
    room.net.Cut(conn);
    // Away for a moment: its client tries, meets a dead line and backs off.
    auto awayUntil = Clock::now() + std::chrono::milliseconds(400);
    while (Clock::now() < awayUntil) {
      room.Pump(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    uint64_t acted = other.listener.acted;
    auto restored = Clock::now();
    room.net.Restore(conn);
    bool sent = false;
    while (other.listener.acted == acted && Clock::now() - restored < std::chrono::seconds(10)) {
      room.Pump(1);
      if (away.client.InRoom() && !sent)
        sent = away.client.Rpc(away.client.LocalPlayerId() * kViewIdsPerPlayer + 1, "RpcActed", Target::Others, -1, {});
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    double s = std::chrono::duration<double>(Clock::now() - restored).count();
    state.SetIterationTime(s);
    seconds.push_back(s);
  }
  std::sort(seconds.begin(), seconds.end());
  state.counters["median_s"] = seconds[seconds.size() / 2];
  state.counters["max_s"] = seconds.back();
}
BENCHMARK(Rejoin_LoopbackBackToActing)->Arg(20)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Bytes to a client that returns having missed `range(0)` creations and buffered calls (of another player).
void Rejoin_BytesToReturningClient(benchmark::State& state) {
  const int missed = static_cast<int>(state.range(0));
  uint64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Room6 room(20);
    Peer& away = *room.peers[1];
    Peer& host = *room.peers[0];
    // A playing client streams its state: the node heard from it just before the line went.
    away.client.SendState(away.client.LocalPlayerId() * kViewIdsPerPlayer + 1, Bytes(12, 1));
    room.Pump();
    ConnId conn = room.net.Server().ConnectionOf("r", away.client.LocalPlayerId());
    room.net.Cut(conn);
    room.Pump();
    for (int v = 0; v < missed; ++v) {
      int32_t id = host.client.AllocateViewId();
      host.client.Instantiate(id, "Hunter", {1, 2, 3}, {1, 0, 0, 0}, {Value(v), Value(std::string("crate"))}, false);
      host.client.Rpc(id, "RpcSetColour", Target::AllBuffered, -1, {Value(v)});
    }
    room.Pump();
    uint64_t before = away.line->bytesIn;
    room.net.Restore(conn);
    state.ResumeTiming();
    auto until = Clock::now() + std::chrono::seconds(10);
    while (!away.client.InRoom() && Clock::now() < until) {
      room.Pump(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    room.Pump(5);
    bytes = away.line->bytesIn - before;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(Rejoin_BytesToReturningClient)->Arg(0)->Arg(50)->Iterations(3)->Unit(benchmark::kMillisecond);

// What the node keeps for each held seat: its record and tokens.
void Rejoin_ServerMemoryPerHeldSeat(benchmark::State& state) {
  double perSeat = 0;
  for (auto _ : state) {
    Room6 room(20);
    for (int p = 1; p < 6; ++p)
      room.net.Cut(room.net.Server().ConnectionOf("r", room.peers[p]->client.LocalPlayerId()));
    room.Pump();
    ServerStats s = room.net.Server().Stats();
    perSeat = s.seatsHeld ? static_cast<double>(room.net.Server().HeldSeatBytes()) / s.seatsHeld : 0;
  }
  state.counters["bytes_per_seat"] = perSeat;
}
BENCHMARK(Rejoin_ServerMemoryPerHeldSeat)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
