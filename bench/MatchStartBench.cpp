// Match start on the production configuration: the master's MasterGenerate
// through its finish (layout, room objects, door states, lift parts,
// respawns, hallway pieces, nav-mesh) and a client's RpcBuildMaze through its
// finish. Counters: objects and colliders per maze, and the nav-mesh build's
// share of the time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "content/Content.h"
#include "content/MazeTemplates.h"
#include "engine/App.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/net/ReplicatedView.h"
#include "engine/net/RoomService.h"
#include "engine/physics/Collider.h"
#include "match/MatchStart.h"
#include "maze/Generator2D.h"
#include "maze/LiftParts.h"
#include "session/PlayerManager.h"
#include "session/WireTypes.h"

namespace {
using namespace doz;

// What later parts of the game bring, as small as they can be: the lift that
// places the parts, and what the rooms and the roster instantiate.
class BenchLift : public Component, public ILiftParts {
 public:
  // Registering here, against this app, is how the generator's side can reach this object through
  // the ILiftParts interface.
  void Awake() override { LiftParts::Register(app(), *this); }
  // The names must match templates registered in MatchWorld, which has LiftPart_0 to LiftPart_2;
  // index 3 would name one that is not registered there.
  std::string GetLiftPartTemplate(int32_t index) const override { return "LiftPart_" + std::to_string(index); }
  // A room's place in the list is its part's index: with three rooms, rooms[2] spawns LiftPart_2.
  // Each room that gets a part also has its traps enabled.
  void MasterPlaceLiftParts(const std::vector<RoomObject*>& rooms) override {
    for (size_t i = 0; i < rooms.size(); ++i) {
      rooms[i]->MasterSpawnLiftPart(static_cast<int32_t>(i));
      rooms[i]->MasterEnableTraps();
    }
  }
};

// Member order matters: scope refers to app, so it is built after it and destroyed before it. gen
// only points to a component that lives in app.
struct MatchWorld {
  App app{AppConfig{.name = "bench-match", .seed = 1}};
  App::CurrentScope scope{app};
  Generator2D* gen = nullptr;

  MatchWorld() {
    RegisterContent(app);
    for (std::string name :
         {"Player", "Dovedozoz", "LiftPart_0", "LiftPart_1", "LiftPart_2", "boost_Key", "boost_FirstAidKit", "Zombie"})
      app.Templates().Register(name, [name](App& a) -> GameObject& {
        GameObject& go = a.CreateGameObject(name);
        go.AddComponent<net::ReplicatedView>();
        return go;
      });
    RegisterWireTypes(net::RoomService::Of(app).Types());
    auto& surface = app.CreateGameObject("MazeRoot").AddComponent<NavMeshSurface>();
    app.CreateGameObject("Lift").AddComponent<BenchLift>();
    {
      App::BuildScope build(app);
      GameObject& roster = app.CreateGameObject("PlayerManager");
      // The fixed ids, 2 here and 1 for the generator, are the same in every MatchWorld, so a
      // master and a client world agree on them.
      roster.AddComponent<net::ReplicatedView>().SetSceneViewId(2);
      auto& players = roster.AddComponent<PlayerManager>();
      players.playerTemplate = "Player";
      players.dovedozozTemplate = "Dovedozoz";
      GameObject& go = app.CreateGameObject("MazeGenerator");
      go.AddComponent<net::ReplicatedView>().SetSceneViewId(1);
      gen = &go.AddComponent<Generator2D>();
      go.AddComponent<MatchStart>();
    }
    // A constructor has no benchmark state to report a failure to, so a missing configuration ends
    // the process.
    if (!gen->LoadConfig()) std::abort();
    gen->hallwayTemplate = HallwayTemplateName;
    gen->SetMazeRoot(surface);
  }
  // Objects are counted by their Transforms under the maze root. The root is dereferenced
  // unchecked, so call this only after a maze was built.
  size_t Count(bool colliders) const {
    Transform* root = gen->MazeRoot();
    return colliders ? root->gameObject().GetComponentsInChildren<Collider>(true).size()
                     : root->gameObject().GetComponentsInChildren<Transform>(true).size();
  }
};

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// One world serves the whole run and builds maze after maze, with seeds 1, 2, 3 and so on. Each
// run starts again at seed 1, so runs of equal length cover the same seeds.
void MatchStart_MasterGenerate(benchmark::State& state) {
  MatchWorld w;
  double objects = 0, colliders = 0, nav = 0, total = 0;
  uint64_t seed = 0;
  for (auto _ : state) {
    w.gen->mazeSeed = ++seed;
    auto start = std::chrono::steady_clock::now();
    w.gen->MasterGenerate();
    total += Ms(start);
    nav += w.gen->LastNavMeshBuildMs();
    // Counting and the tick below stay out of the benchmark's time.
    state.PauseTiming();
    if (!w.gen->IsMazeBuilt()) {
      state.SkipWithError("the maze was not built");
      return;
    }
    objects += static_cast<double>(w.Count(false));
    colliders += static_cast<double>(w.Count(true));
    w.app.Tick(0.0f);  // the rooms' start: keys, kits, zombie routines
    state.ResumeTiming();
  }
  // The sums are divided by the iteration count: 900 objects over 3 mazes are shown as 300.
  state.counters["objects"] = benchmark::Counter(objects, benchmark::Counter::kAvgIterations);
  state.counters["colliders"] = benchmark::Counter(colliders, benchmark::Counter::kAvgIterations);
  // Both sums are in milliseconds, so 30 of nav-mesh in 120 overall gives 0.25. The check avoids
  // dividing by zero when nothing was timed.
  state.counters["navMeshShare"] = total > 0 ? nav / total : 0;
}
BENCHMARK(MatchStart_MasterGenerate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Each iteration needs a new pair of worlds, since the call must meet a client that has the room
// objects but no maze yet.
void MatchStart_ClientBuildMaze(benchmark::State& state) {
  double objects = 0, colliders = 0, nav = 0, total = 0;
  uint64_t seed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The master's maze, and a fresh client that holds its room objects, as the network delivers them.
    MatchWorld master;
    master.gen->mazeSeed = ++seed;
    master.gen->MasterGenerate();
    std::vector<int32_t> cells;
    for (CellType c : master.gen->Layout().Grid().data) cells.push_back(static_cast<int32_t>(c));
    std::vector<RoomInfo> infos;
    for (const Room& room : master.gen->Rooms()) {
      // Rooms and their links travel as view ids, because the master's pointers mean nothing in
      // the client's world. The empty last field is filled by the loop below.
      RoomInfo info{room.bounds.position(), room.bounds.size(), static_cast<int32_t>(room.Type),
                    room.RoomObj->ViewId(), room.IsLiftPart,    {}};
      for (const Room* l : room.LinkedRooms) info.LinkedRoomIds.push_back(l->RoomObj->ViewId());
      infos.push_back(std::move(info));
    }
    // Built after the master, so the client's app is the one selected last when the call arrives.
    MatchWorld client;
    auto& service = net::RoomService::Of(client.app);
    // The rooms are created in the master's order and must come out with the same view ids, since
    // each RoomInfo refers to its room by id.
    for (const Room& room : master.gen->Rooms()) {
      const auto& data = room.RoomObj->View()->Instantiation();
      GameObject* go = service.InstantiateRoomObject(data.templateName, room.RoomObj->transform().position(),
                                                     Quat(1, 0, 0, 0), data.data);
      if (!go || go->GetComponent<RoomObject>()->ViewId() != room.RoomObj->ViewId()) {
        state.SkipWithError("the client's room objects do not match the master's");
        return;
      }
    }
    auto* view = client.gen->GetComponent<net::ReplicatedView>();
    // The arguments are packed before the clock starts, cells first and then rooms, as the call
    // expects them.
    auto args = net::ToValues(service.Types(), cells, infos);
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    // The call goes straight to the generator's view, so no transport is part of the figure.
    view->Receive("RpcBuildMaze", 1, args);
    total += Ms(start);
    state.PauseTiming();
    nav += client.gen->LastNavMeshBuildMs();
    if (!client.gen->IsMazeBuilt()) {
      state.SkipWithError("the client did not build the maze");
      return;
    }
    objects += static_cast<double>(client.Count(false));
    colliders += static_cast<double>(client.Count(true));
    state.ResumeTiming();
  }
  state.counters["objects"] = benchmark::Counter(objects, benchmark::Counter::kAvgIterations);
  state.counters["colliders"] = benchmark::Counter(colliders, benchmark::Counter::kAvgIterations);
  state.counters["navMeshShare"] = total > 0 ? nav / total : 0;
}
BENCHMARK(MatchStart_ClientBuildMaze)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
