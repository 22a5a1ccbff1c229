// Engine hot paths: the per-frame update dispatch, object churn, and the
// cost of one durable store write.
#include <benchmark/benchmark.h>

#include "engine/App.h"
#include "engine/KeyValueStore.h"

namespace {
using namespace doz;

// Does next to nothing in Update, so the time measured is mostly the engine's dispatch.
struct Counter : Component {
  int n = 0;
  void Update() override { ++n; }
};

void Engine_Update10kComponents(benchmark::State& state) {
  App app({.name = "bench", .seed = 1});
  for (int i = 0; i < 10000; ++i) app.CreateGameObject("c").AddComponent<Counter>();
  // One frame ahead of the timing, so that any first-frame work for the new components is not
  // counted.
  app.Tick(0.016f);
  for (auto _ : state) app.Tick(0.016f);
  state.SetLabel("one frame, 10,000 components");
}
BENCHMARK(Engine_Update10kComponents)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void Engine_InstantiateDestroy1000(benchmark::State& state) {
  App app({.name = "bench", .seed = 1});
  app.Templates().Register("Thing", [](App& a) -> GameObject& {
    GameObject& g = a.CreateGameObject("Thing");
    g.AddComponent<Counter>();
    return g;
  });
  std::vector<GameObject*> made;
  // Room for a whole round is made beforehand, and clear() keeps it, so the vector's growth does
  // not enter the timing.
  made.reserve(1000);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) made.push_back(app.Instantiate("Thing", {float(i), 0, 0}));
    for (auto* g : made) app.Destroy(*g);
    made.clear();
    // Belongs inside the timed loop: the destroyed objects go away in this frame, and without it
    // they would pile up from round to round.
    app.Tick(0.016f);
  }
  state.SetLabel("1,000 objects made and destroyed, with the frame that destroys them");
}
BENCHMARK(Engine_InstantiateDestroy1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void Engine_StoreSetSave(benchmark::State& state) {
  App app({.name = "bench", .seed = 1});
  KeyValueStore& store = app.Store();
  int i = 0;
  for (auto _ : state) {
    // The value changes every round, so each save has something new to write.
    store.SetInt("Money", ++i);
    if (!store.Save()) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("the store refused a save");
      break;
    }
  }
  state.SetLabel("bounded by the disk's flush");
}
BENCHMARK(Engine_StoreSetSave)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
