// Maze layout: the whole generation (place, triangulate, spanning tree,
// routing) and each step on its own, at the production configuration and at
// 100x100 cells with 60 rooms. Every iteration draws a new maze from the
// advancing process-wide source, so the figures are over many layouts.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/App.h"
#include "engine/Resources.h"
#include "maze/MazeLayout.h"

namespace {
using namespace doz;

enum class Setup { Production, Large };

bool Configure(App& app, MazeLayout& layout, Setup setup, benchmark::State& state) {
  auto config = LoadMazeConfig(app.Resources(), kMazeConfigResource);
  if (!config) {
    state.SkipWithError(config.Error().c_str());
    return false;
  }
  if (setup == Setup::Large) {
    config->size = {100, 100};
    config->roomCount = 60;
  }
  state.SetLabel(fmt::format("{}x{}, {} rooms wanted", config->size.x, config->size.y, config->roomCount));
  layout.SetConfig(std::move(*config));
  return true;
}

void Maze_Layout(benchmark::State& state, Setup setup) {
  App app({.name = "bench-maze", .seed = 1});  // its scratch folder goes with it
  MazeLayout layout;
  if (!Configure(app, layout, setup, state)) return;
  double rooms = 0, hallways = 0;
  for (auto _ : state) {
    if (auto generated = layout.Generate(app.Random()); !generated) {
      state.SkipWithError(generated.Error().c_str());
      return;
    }
    rooms += static_cast<double>(layout.Rooms().size());
    hallways += static_cast<double>(layout.HallwayCells().size());
  }
  state.counters["rooms"] = benchmark::Counter(rooms, benchmark::Counter::kAvgIterations);
  state.counters["hallwayCells"] = benchmark::Counter(hallways, benchmark::Counter::kAvgIterations);
}

enum class Step { PlaceRooms, Triangulate, CreateHallways, PathfindHallways };

// Times one step; the steps before it run untimed on the same maze.
void Maze_Step(benchmark::State& state, Setup setup, Step step) {
  App app({.name = "bench-maze", .seed = 1});  // its scratch folder goes with it
  MazeLayout layout;
  if (!Configure(app, layout, setup, state)) return;
  Random& random = app.Random();
  for (auto _ : state) {
    state.PauseTiming();
    layout.BeginGeneration(random.Range(0, 1000));
    Result<void> ready = Success();
    if (step != Step::PlaceRooms) {
      layout.PlaceRooms(random);
      if (step != Step::Triangulate) ready = layout.Triangulate();
      if (ready && step == Step::PathfindHallways) ready = layout.CreateHallways();
    }
    if (!ready) {
      state.SkipWithError(ready.Error().c_str());
      return;
    }
    state.ResumeTiming();
    switch (step) {
      case Step::PlaceRooms: layout.PlaceRooms(random); break;
      // Their outcome was checked untimed above on the same rooms.
      case Step::Triangulate: (void)layout.Triangulate(); break;
      case Step::CreateHallways: (void)layout.CreateHallways(); break;
      case Step::PathfindHallways: layout.PathfindHallways(); break;
    }
  }
}

#define MAZE_BENCH(name, ...) \
  BENCHMARK_CAPTURE(name, __VA_ARGS__)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true)

MAZE_BENCH(Maze_Layout, Production, Setup::Production);
MAZE_BENCH(Maze_Layout, 100x100_60Rooms, Setup::Large);
MAZE_BENCH(Maze_Step, PlaceRooms_Production, Setup::Production, Step::PlaceRooms);
MAZE_BENCH(Maze_Step, Triangulate_Production, Setup::Production, Step::Triangulate);
MAZE_BENCH(Maze_Step, CreateHallways_Production, Setup::Production, Step::CreateHallways);
MAZE_BENCH(Maze_Step, PathfindHallways_Production, Setup::Production, Step::PathfindHallways);
MAZE_BENCH(Maze_Step, PlaceRooms_100x100_60Rooms, Setup::Large, Step::PlaceRooms);
MAZE_BENCH(Maze_Step, Triangulate_100x100_60Rooms, Setup::Large, Step::Triangulate);
MAZE_BENCH(Maze_Step, CreateHallways_100x100_60Rooms, Setup::Large, Step::CreateHallways);
MAZE_BENCH(Maze_Step, PathfindHallways_100x100_60Rooms, Setup::Large, Step::PathfindHallways);

}  // namespace
