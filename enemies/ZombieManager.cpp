/*
 * Loads and checks the spawn tuning, draws spawn decisions from it and keeps the register of
 * zombies. The manager enters itself in its App on Awake and withdraws in OnDestroy; Instance()
 * goes through the current App and gives null when there is none. The register holds Refs, so an
 * entry can outlive its zombie and is then skipped on reading and swept out on the next removal.
 */
#include "enemies/ZombieManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/Resources.h"

namespace doz {

Result<ZombieSpawnSettings> ZombieSpawnSettings::Load(const Resources& resources, std::string_view name) {
  auto j = resources.LoadJson(name);
  if (!j || !j->is_object()) return Failure(fmt::format("{}: missing or not a JSON object", name));
  ZombieSpawnSettings s;
  // A missing key keeps the struct's default, while a wrong type or a value out of range fails the
  // whole load.
  auto number = [&](const char* key, float lo, float hi, float& out) -> Result<void> {
    auto it = j->find(key);
    if (it == j->end()) return Success();
    if (!it->is_number()) return Failure(fmt::format("{}: \"{}\" must be a number", name, key));
    auto v = it->get<double>();
    // The negated form also rejects NaN, for which both comparisons are false.
    if (!(v >= lo && v <= hi)) return Failure(fmt::format("{}: \"{}\" is {}, outside {}..{}", name, key, v, lo, hi));
    out = static_cast<float>(v);
    return Success();
  };
  if (auto r = number("zombieSpawnChance", 0.0f, 1.0f, s.zombieSpawnChance); !r) return Failure(r.Error());
  // The share drawn starts at 0.1, so its upper bound cannot be lower.
  if (auto r = number("zombieCountRatio", 0.1f, 1.0f, s.zombieCountRatio); !r) return Failure(r.Error());
  if (auto it = j->find("zombieTemplate"); it != j->end()) {
    if (!it->is_string() || it->get_ref<const std::string&>().empty())
      return Failure(fmt::format("{}: \"zombieTemplate\" must be a template name", name));
    s.zombieTemplate = it->get<std::string>();
  }
  return s;
}

ZombieManager* ZombieManager::Instance() {
  App* app = App::CurrentOrNull();
  return app ? app->GetInstance<ZombieManager>() : nullptr;
}

void ZombieManager::Awake() { app().SetInstance<ZombieManager>(this); }
void ZombieManager::OnDestroy() { app().ClearInstance<ZombieManager>(this); }

void ZombieManager::Configure(const ZombieSpawnSettings& settings) { _settings = settings; }

// Both draws happen on each call, even with a null countRatio, so the random sequence advances the
// same way for each caller. With the defaults the ratio lies in 0.1..0.5 and about half the calls
// succeed.
bool ZombieManager::CanSpawn(float* countRatio) {
  float ratio = app().Random().Range(0.1f, _settings.zombieCountRatio);
  if (countRatio) *countRatio = ratio;
  return app().Random().Range(0.0f, 1.0f) <= _settings.zombieSpawnChance;
}

void ZombieManager::RegisterZombie(Component& zombie) {
  if (std::find(_zombies.begin(), _zombies.end(), &zombie) == _zombies.end()) _zombies.emplace_back(&zombie);
}

void ZombieManager::RemoveZombie(Component& zombie) {
  std::erase_if(_zombies, [&](const Ref<Component>& z) { return z.Get() == &zombie || !z; });
}

std::vector<Component*> ZombieManager::Zombies() const {
  std::vector<Component*> out;
  for (auto& z : _zombies)
    if (Component* c = z.Get()) out.push_back(c);
  return out;
}

}  // namespace doz
