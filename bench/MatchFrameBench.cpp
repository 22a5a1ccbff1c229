// One client's frame in a full match: six bot clients over the loopback in a
// production maze (five humans and the Dozivaduv, all played by their bots),
// the real content, forty zombies about the maze (the humans kill a few while
// it is measured), some twenty seconds into the match when the humans are out
// of their cages.
//
// MatchFrame_Master: the master's whole frame (its bot, the zombies' brains,
// the room objects, physics, navigation, the network's dispatch and flush).
// MatchFrame_Client: the same frame on a plain client, which follows what
// the master replicates. Counters: the median frame in microseconds, the
// humans and the zombies in the match.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bots/BotClient.h"
#include "content/Content.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieManager.h"
#include "engine/App.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "match/GameController.h"
#include "maze/Generator2D.h"
#include "player/PlayerController.h"
#include "rooms/Loopback.h"
#include "session/NetworkManager.h"

namespace {
using namespace doz;

constexpr int kPlayers = 6;
constexpr size_t kZombies = 40;
constexpr float kFrame = 1.0f / 60;

struct FullMatch {
  rooms::LoopbackNetwork network;
  std::vector<std::unique_ptr<bots::BotClient>> clients;
  bool ok = false;

  FullMatch() {
    network.SetOwnerPumps(true);
    for (int i = 0; i < kPlayers; ++i) {
      bots::BotClientConfig c;
      c.name = "p" + std::to_string(i + 1);
      c.seed = 100 + static_cast<uint64_t>(i);
      c.fixedFrameTime = kFrame;
      c.rooms.loopback = &network;
      c.prepare = RegisterContent;
      clients.push_back(std::make_unique<bots::BotClient>(std::move(c)));
    }
    for (auto& c : clients) {
      c->Tick();
      c->Connect();
    }
    if (!Until(
            [&] {
              return std::all_of(clients.begin(), clients.end(),
                                 [](auto& c) { return c->Network()->IsServiceConnected(); });
            },
            600))
      return;
    {
      App::CurrentScope scope(Master());
      clients[0]->Network()->CreatePrivateRoom("FRAMEKEY");
    }
    if (!Until([&] { return clients[0]->Network()->InRoom(); }, 600)) return;
    for (size_t i = 1; i < clients.size(); ++i) {
      App::CurrentScope scope(clients[i]->app());
      clients[i]->Network()->JoinPrivateRoom("FRAMEKEY");
    }
    if (!Until([&] { return net::RoomService::Of(Master()).Client().Players().size() == kPlayers; }, 600)) return;
    Tick(30);
    {
      App::CurrentScope scope(Master());
      clients[0]->Network()->MasterStartGame();
    }
    if (!Until([&] { return Master().GetInstance<ZombieManager>() != nullptr; }, 100)) return;
    // Zombies in every room that has posts for them; the extra ones go below.
    ZombieSpawnSettings many = Master().GetInstance<ZombieManager>()->Settings();
    many.zombieSpawnChance = 1;
    many.zombieCountRatio = 1;
    Master().GetInstance<ZombieManager>()->Configure(many);
    if (!Until([&] { return std::all_of(clients.begin(), clients.end(), [](auto& c) { return Built(c->app()); }); },
               1200))
      return;
    Tick(static_cast<int>(20 / kFrame));
    TrimZombies();
    Tick(30);
    ok = Zombies(Master()) == kZombies;
  }

  static bool Built(App& app) {
    auto* g = app.GetInstance<Generator2D>();
    auto* gc = app.GetInstance<GameController>();
    return g && g->IsMazeBuilt() && gc && (gc->playerController || gc->_dovedozoz);
  }
  App& Master() { return clients[0]->app(); }
  void Tick(int frames = 1) {
    for (int f = 0; f < frames; ++f) {
      for (auto& c : clients) c->Tick();
      network.Pump();
    }
  }
  template <class F>
  bool Until(F done, int frames) {
    for (int f = 0; f < frames; ++f) {
      if (done()) return true;
      Tick();
    }
    return done();
  }
  static size_t Zombies(App& app) {
    ZombieManager* z = app.GetInstance<ZombieManager>();
    return z ? z->Zombies().size() : 0;
  }
  // The master removes the zombies past the fortieth, for everybody.
  void TrimZombies() {
    App::CurrentScope scope(Master());
    std::vector<Component*> all = Master().GetInstance<ZombieManager>()->Zombies();
    for (size_t i = kZombies; i < all.size(); ++i) net::RoomService::Of(Master()).Destroy(all[i]->gameObject());
  }
  size_t Humans(App& app) { return app.FindObjectsOfType<PlayerController>().size(); }
};

// A match of its own for each: both are measured with forty zombies to start with.
void Frame(benchmark::State& state, FullMatch& m, size_t measured) {
  if (!m.ok) {
    state.SkipWithError("the match did not start with forty zombies");
    return;
  }
  std::vector<double> frames;
  App& app = m.clients[measured]->app();
  // Humans kill zombies as they play: the count when the measurement starts, and at its end.
  state.counters["zombiesAtStart"] = static_cast<double>(FullMatch::Zombies(app));
  for (auto _ : state) {
    // The others' frames first, untimed; then the measured one; then the network.
    for (size_t i = 0; i < m.clients.size(); ++i)
      if (i != measured) m.clients[i]->Tick();
    auto start = std::chrono::steady_clock::now();
    m.clients[measured]->Tick();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.network.Pump();
    state.SetIterationTime(s);
    frames.push_back(s * 1e6);
  }
  std::sort(frames.begin(), frames.end());
  state.counters["medianUs"] = frames.empty() ? 0 : frames[frames.size() / 2];
  state.counters["humans"] = static_cast<double>(m.Humans(app));
  state.counters["zombiesAtEnd"] = static_cast<double>(FullMatch::Zombies(app));
  state.counters["players"] = static_cast<double>(net::RoomService::Of(app).Client().Players().size());
}

void MatchFrame_Master(benchmark::State& state) {
  static FullMatch match;
  Frame(state, match, 0);
}
void MatchFrame_Client(benchmark::State& state) {
  static FullMatch match;
  Frame(state, match, 1);
}
BENCHMARK(MatchFrame_Master)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1200);
BENCHMARK(MatchFrame_Client)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1200);

}  // namespace
