// Progression and localization lookups that screens run when they open:
// a text of the table, a shop category, a lootbox draw, one profile write.
#include <benchmark/benchmark.h>

#include "engine/App.h"
#include "progression/LootboxManager.h"
#include "progression/PlayerData.h"
#include "progression/ShopRules.h"
#include "services/LocalizationManager.h"

namespace {
using namespace doz;

// A client selected as current; without a configured data directory it makes
// a temporary one and removes it itself.
struct BenchClient {
  App app{AppConfig{.name = "bench", .seed = 1}};
  App::CurrentScope scope{app};
};

void Progression_GetTextLastKey(benchmark::State& state) {
  BenchClient c;
  const std::string key = LocalizationManager::Data().LocalizationItems.back().Name;
  for (auto _ : state) benchmark::DoNotOptimize(LocalizationManager::GetText(key));
  state.SetLabel("the last of the shipped table's keys");
}
BENCHMARK(Progression_GetTextLastKey)->Repetitions(5)->ReportAggregatesOnly(true);

void Progression_BuildCategory(benchmark::State& state) {
  BenchClient c;
  for (auto _ : state) benchmark::DoNotOptimize(BuildCategory(ShopItemType::Pants));
}
BENCHMARK(Progression_BuildCategory)->Repetitions(5)->ReportAggregatesOnly(true);

void Progression_RandomReward(benchmark::State& state) {
  BenchClient c;
  auto& manager = c.app.CreateGameObject("Lootboxes").AddComponent<LootboxManager>();
  for (auto _ : state) benchmark::DoNotOptimize(manager.GetRandomReward());
  state.SetLabel("the shipped prize list");
}
BENCHMARK(Progression_RandomReward)->Repetitions(5)->ReportAggregatesOnly(true);

void Progression_SetMoneyDurable(benchmark::State& state) {
  BenchClient c;
  int money = 0;
  for (auto _ : state) PlayerData::SetMoney(++money);
  state.SetLabel("one write and its durable save");
}
BENCHMARK(Progression_SetMoneyDurable)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
