#pragma once
// One furnishing of a room template: its wall plugs (one per door slot),
// trap slots, item, enemy and zombie spawn points and its cages. All the
// furnishings of a room are children of its template; one is active.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "maze/RespawnController.h"
#include "maze/SpawnManager.h"

namespace doz {

class RoomInteriorSet : public Component {
 public:
  std::vector<GameObject*> Walls() const { return Resolve(_wallPlugs); }
  std::vector<GameObject*> Traps() const { return Resolve(_traps); }
  SpawnManager* ItemSpawns() const { return _itemSpawns.Get(); }
  SpawnManager* EnemySpawns() const { return _enemySpawns.Get(); }
  RespawnController* Respawns() const { return _respawnController.Get(); }
  SpawnManager* ZombieSpawns() const { return _zombieSpawns.Get(); }

  // --- set by the template that builds the furnishing ---
  void AddWallPlug(GameObject& plug) { _wallPlugs.emplace_back(&plug); }
  void AddTrap(GameObject& trap) { _traps.emplace_back(&trap); }
  void SetItemSpawns(SpawnManager& s) { _itemSpawns = &s; }
  void SetEnemySpawns(SpawnManager& s) { _enemySpawns = &s; }
  void SetRespawns(RespawnController& r) { _respawnController = &r; }
  void SetZombieSpawns(SpawnManager& s) { _zombieSpawns = &s; }

 private:
  static std::vector<GameObject*> Resolve(const std::vector<Ref<GameObject>>& refs) {
    std::vector<GameObject*> out;
    out.reserve(refs.size());
    for (const auto& r : refs)
      if (GameObject* g = r.Get()) out.push_back(g);
    return out;
  }

  std::vector<Ref<GameObject>> _wallPlugs;
  std::vector<Ref<GameObject>> _traps;
  Ref<SpawnManager> _itemSpawns;
  Ref<SpawnManager> _enemySpawns;
  Ref<RespawnController> _respawnController;
  Ref<SpawnManager> _zombieSpawns;
};

}  // namespace doz
