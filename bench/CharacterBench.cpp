// The human character's per-frame cost: six clients in one room, each owning
// one character in a 40 x 40-cell maze of box walls, so every client frame runs
// one owner's loop and five mirrors; and the state bytes one moving character sends.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "bench/BenchMaze.h"
#include "content/HumanTemplate.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/input/Input.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/physics/BoxCollider.h"
#include "player/PlayerController.h"
#include "rooms/Loopback.h"

namespace {
using namespace doz;

constexpr int kCells = 40;
constexpr float kCell = 4.0f;

// A perfect maze (depth-first carving) as box walls, plus the floor.
void BuildWalls(App& app) {
  // The seed is fixed, so every client builds the same walls and runs can be compared with one
  // another.
  auto wall = bench::CarveMaze(kCells, 11);
  auto box = [&](glm::vec3 center, glm::vec3 size) {
    GameObject& go = app.CreateGameObject("Wall");
    go.transform().SetPosition(center);
    go.AddComponent<BoxCollider>().SetSize(size);
  };
  // The floor is 160 x 160 and 1 thick; its centre at -0.5 puts its top at y = 0, the height the
  // characters spawn at.
  box({kCells * kCell / 2, -0.5f, kCells * kCell / 2}, {kCells * kCell, 1, kCells * kCell});
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      // Only the +x and +z sides are stored, so each shared wall is built once. For x = 2, z = 0
      // the +x wall is centred at (12, 1.5, 2) and reaches from y = 0 to 3.
      if (wall[z * kCells + x][0]) box({(x + 1) * kCell, 1.5f, (z + 0.5f) * kCell}, {0.2f, 3, kCell});
      if (wall[z * kCells + x][1]) box({(x + 0.5f) * kCell, 1.5f, (z + 1) * kCell}, {kCell, 3, 0.2f});
    }
}

// The order of the members matters: they are destroyed in reverse, so the references go first,
// then the apps, and last the network whose address every app's room service was given.
struct Match {
  rooms::LoopbackNetwork network;
  std::vector<std::unique_ptr<App>> apps;
  std::vector<Ref<PlayerController>> own;

  void TickAll() {
    for (auto& a : apps) a->Tick();
  }
  // Steps all clients, not just the waiting one, for at most 400 frames (about 6.7 s of virtual
  // time). The condition is asked once more at the end, so it must bear repeated calls.
  bool Until(const std::function<bool()>& done) {
    for (int f = 0; f < 400 && !done(); ++f) TickAll();
    return done();
  }
  bool Setup(int players) {
    for (int i = 0; i < players; ++i) {
      auto app = std::make_unique<App>(AppConfig{.name = "c" + std::to_string(i), .seed = 1u + i});
      app->SetFixedFrameTime(1.0f / 60);
      net::RoomServiceConfig config;
      config.loopback = &network;
      app->Services().Emplace<net::RoomService>(*app, config);
      App::CurrentScope scope(*app);
      RegisterHumanTemplates(*app);
      BuildWalls(*app);
      app->Instantiate(CameraRigTemplateName);
      // The local pointer is empty after the move, hence the new reference below. It stays valid
      // when apps grows, as the App itself does not move.
      apps.push_back(std::move(app));
      App& a = *apps.back();
      net::RoomService& s = net::RoomService::Of(a);
      if (!s.Connect() || !Until([&] { return s.Client().IsConnectedAndReady(); })) return false;
      // Client 0 creates the room and the others join it. Each round waits until its client is in
      // the room, so the room exists before the next one tries to join.
      if (i == 0 ? !s.Client().CreateRoom("bench", {}) : !s.Client().JoinRoom("bench")) return false;
      if (!Until([&] { return s.Client().InRoom(); })) return false;
    }
    // Characters are made only once every client is in the room. Each gets its own cell along the
    // first row: client 1 stands at x = 6, z = 2.
    for (size_t i = 0; i < apps.size(); ++i) {
      App& a = *apps[i];
      App::CurrentScope scope(a);
      Vec3 at((i + 0.5f) * kCell, 0, 0.5f * kCell);
      own.emplace_back(net::RoomService::Of(a)
                           .Instantiate(HumanTemplateName, at, Quat(1, 0, 0, 0))
                           ->GetComponent<PlayerController>());
    }
    // One virtual second for the spawned characters to reach the other clients, so that this work
    // stays out of the measured frames.
    for (int f = 0; f < 60; ++f) TickAll();
    return true;
  }
};

void Character_SixCharactersPerClientFrame(benchmark::State& state) {
  Match m;
  if (!m.Setup(6)) {
    state.SkipWithError("the room did not fill");
    return;
  }
  // The owner of client 0 runs in circles; the others stand, as mirrors everywhere.
  float angle = 0;
  Input& input = Input::Of(*m.apps[0]);
  for (auto _ : state) {
    // The stick is always fully deflected, as (sin, cos) has length 1. At 0.05 rad a frame, a full
    // turn takes about 126 frames, or 2.1 s of virtual time.
    angle += 0.05f;
    input.Touch().SetJoystick(glm::vec2(std::sin(angle), std::cos(angle)));
    m.TickAll();
  }
  // Each round is one frame of every client: six client frames.
  state.counters["client_frames"] = benchmark::Counter(6.0 * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The budget is to be held against the client_frames counter: rate and invert together make it
  // time per client frame, so a round of 0.6 ms shows as 0.1 ms.
  state.SetLabel("6 clients x (1 owner + 5 mirrors), 40x40-cell maze, budget 0.15 ms per client frame");
}
BENCHMARK(Character_SixCharactersPerClientFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void Character_StateBytesPerSecond(benchmark::State& state) {
  Match m;
  if (!m.Setup(2)) {
    state.SkipWithError("the room did not fill");
    return;
  }
  net::ReplicatedView* view = m.own[0]->View();
  rooms::Bytes bytes;
  for (auto _ : state) {
    // Emptied each round so that the size read after the loop is that of a single payload, not of
    // all rounds together.
    bytes.clear();
    view->WriteState(bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  // Taken from the service's configuration, so the bytes per second follow when the send rate is
  // changed.
  float rate = net::RoomService::Of(*m.apps[0]).config().sendRate;
  state.counters["state_bytes"] = static_cast<double>(bytes.size());
  state.counters["send_rate"] = rate;
  state.counters["bytes_per_s"] = static_cast<double>(bytes.size()) * rate;
  state.SetLabel("one moving character's state payload (transform + animator) at the configured send rate");
}
BENCHMARK(Character_StateBytesPerSecond);

}  // namespace
