#pragma once
// The scene-wide zombie rules of a match: whether a room gets zombies and how
// many (CanSpawn), the zombie template, and the register of living zombies.
// One per match scene; Instance() finds it.
//
// Tuning comes from "config/zombies" ({"zombieSpawnChance": 0..1,
// "zombieCountRatio": 0.1..1, "zombieTemplate": "Zombie"}), checked at load.
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace doz {

class Resources;

struct ZombieSpawnSettings {
  float zombieSpawnChance = 0.5f;
  float zombieCountRatio = 0.5f;
  std::string zombieTemplate = "Zombie";

  static Result<ZombieSpawnSettings> Load(const Resources& resources, std::string_view name = "config/zombies");
};

class ZombieManager : public Component {
 public:
  static ZombieManager* Instance();

  void Awake() override;
  void OnDestroy() override;

  void Configure(const ZombieSpawnSettings& settings);
  const ZombieSpawnSettings& Settings() const { return _settings; }
  const std::string& ZombieTemplate() const { return _settings.zombieTemplate; }

  // countRatio = a draw over [0.1, zombieCountRatio]; then true when a draw
  // over [0, 1] is at most zombieSpawnChance.
  bool CanSpawn(float* countRatio);

  // The living zombies (each a zombie's root component), each once.
  void RegisterZombie(Component& zombie);
  void RemoveZombie(Component& zombie);
  std::vector<Component*> Zombies() const;

 private:
  ZombieSpawnSettings _settings;
  std::vector<Ref<Component>> _zombies;
};

}  // namespace doz
