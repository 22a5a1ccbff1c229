// The central check of who may send a remote call: the rule alone per kind,
// and a whole call as a flood from a forbidden sender meets it (lookup, rule,
// the sender's log allowance), next to a permitted call for scale.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "rooms/Loopback.h"

namespace {
using namespace doz;

// A view owned by the room's first player, with one call of each rule kind.
struct Target : Component {
  int calls = 0;
  PlayerId carrier = 2;
  void Awake() override {
    auto* v = GetComponent<net::ReplicatedView>();
    v->On<float, int32_t>("RpcController", net::SenderRule::Controller(), [this](float, int32_t) { ++calls; });
    v->On<float, int32_t>("RpcMaster", net::SenderRule::Master(), [this](float, int32_t) { ++calls; });
    v->On<float, int32_t>("RpcNamed", net::SenderRule::OwnerOf("its carrier", [this](auto) { return carrier; }),
                          [this](float, int32_t) { ++calls; });
    v->On<float, int32_t>("RpcArgument", net::SenderRule::PlayerInArgument(1), [this](float, int32_t) { ++calls; });
    v->On<float, int32_t>("RpcAnyone", net::SenderRule::Anyone("the benchmark's baseline"),
                          [this](float, int32_t) { ++calls; });
  }
};

struct Room {
  rooms::LoopbackNetwork network;
  std::vector<std::unique_ptr<App>> apps;
  net::ReplicatedView* copy = nullptr;  // the second client's copy of the first one's object

  void TickAll() {
    for (auto& a : apps) a->Tick();
  }
  bool Until(const std::function<bool()>& done) {
    for (int f = 0; f < 400 && !done(); ++f) TickAll();
    return done();
  }
  bool Setup() {
    for (int i = 0; i < 2; ++i) {
      auto app = std::make_unique<App>(AppConfig{.name = "c" + std::to_string(i), .seed = 1u + i});
      app->SetFixedFrameTime(1.0f / 60);
      net::RoomServiceConfig config;
      config.loopback = &network;
      app->Services().Emplace<net::RoomService>(*app, config);
      app->Templates().Register(
          "Target",
          [](App& a) -> GameObject& {
            GameObject& go = a.CreateGameObject("Target");
            go.AddComponent<net::ReplicatedView>();
            go.AddComponent<Target>();
            return go;
          },
          SpawnRule::Anyone());
      apps.push_back(std::move(app));
      net::RoomService& s = net::RoomService::Of(*apps.back());
      if (!s.Connect() || !Until([&] { return s.Client().IsConnectedAndReady(); })) return false;
      if (i == 0 ? !s.Client().CreateRoom("bench", {}) : !s.Client().JoinRoom("bench")) return false;
      if (!Until([&] { return s.Client().InRoom(); })) return false;
    }
    GameObject* made = net::RoomService::Of(*apps[0]).Instantiate("Target", Vec3(0), Quat(1, 0, 0, 0));
    if (!made) return false;
    ViewId id = made->GetComponent<net::ReplicatedView>()->Id();
    if (!Until([&] { return net::RoomService::Of(*apps[1]).FindView(id) != nullptr; })) return false;
    copy = net::RoomService::Of(*apps[1]).FindView(id);
    return true;
  }
};

// The rule alone, as Receive asks it: sender, controller, master, raw arguments.
void FairPlay_RuleCheck(benchmark::State& state) {
  const std::vector<rooms::Value> args{rooms::Value(1.5f), rooms::Value(int32_t{3})};
  int carrier = 3;
  net::SenderRule rules[] = {net::SenderRule::Controller(), net::SenderRule::Master(),
                             net::SenderRule::OwnerOf("its carrier", [&](auto) { return carrier; }).OrMaster(),
                             net::SenderRule::PlayerInArgument(1), net::SenderRule::Anyone("the benchmark's baseline")};
  const net::SenderRule& rule = rules[state.range(0)];
  PlayerId sender = 2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rule.Allows(sender, 1, 1, args));
    benchmark::ClobberMemory();
  }
  state.SetLabel(net::SenderKindName(rule.kind()));
}
BENCHMARK(FairPlay_RuleCheck)->DenseRange(0, 4)->Repetitions(5)->ReportAggregatesOnly(true);

// A whole call from a sender the rule forbids: the flood a hostile seat sends.
void FairPlay_RefusedCall(benchmark::State& state) {
  Room room;
  if (!room.Setup()) {
    state.SkipWithError("the room did not fill");
    return;
  }
  const std::vector<rooms::Value> args{rooms::Value(1.5f), rooms::Value(int32_t{3})};
  PlayerId hostile = 2;  // the second client: not the object's owner
  for (auto _ : state) benchmark::DoNotOptimize(room.copy->Receive("RpcController", hostile, args));
  state.SetLabel("refused before its handler, past the sender's log allowance");
}
BENCHMARK(FairPlay_RefusedCall)->Repetitions(5)->ReportAggregatesOnly(true);

// A permitted call with its decode and handler, for scale: per kind of rule.
void FairPlay_PermittedCall(benchmark::State& state) {
  Room room;
  if (!room.Setup()) {
    state.SkipWithError("the room did not fill");
    return;
  }
  const char* methods[] = {"RpcController", "RpcMaster", "RpcNamed", "RpcArgument", "RpcAnyone"};
  std::string method = methods[state.range(0)];
  PlayerId owner = room.copy->OwnerId();
  room.copy->GetComponent<Target>()->carrier = owner;
  const std::vector<rooms::Value> args{rooms::Value(1.5f), rooms::Value(int32_t{owner})};
  for (auto _ : state) benchmark::DoNotOptimize(room.copy->Receive(method, owner, args));
  state.SetLabel(method);
}
BENCHMARK(FairPlay_PermittedCall)->DenseRange(0, 4)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
