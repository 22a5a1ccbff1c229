#pragma once
// A group of spawn points of a room furnishing: its direct children that
// carry a Spawnpoint, in child order, collected on first use and kept. A
// point is free while nothing is parented under it; whatever is spawned at a
// point is parented under it. Draws come from the client's process-wide
// source, uniform over the free points.
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace doz {

class SpawnManager : public Component {
 public:
  const std::vector<Ref<Transform>>& SpawnPoints();
  int32_t SpawnsCount() { return static_cast<int32_t>(SpawnPoints().size()); }
  // A random free point; null when every point is taken.
  Transform* GetSpawnPoint();
  // The point at index; null outside the list.
  Transform* GetSpawnPoint(int32_t index);
  // A random free point and its index among all points; null (index -1) when none is free.
  Transform* GetSpawnPoint(int32_t* index);
  int32_t FreeCount();

  static bool IsFree(const Transform& point) { return point.childCount() == 0; }

 private:
  void Init();

  std::vector<Ref<Transform>> _spawnPointsArray;
  bool _isInit = false;
};

}  // namespace doz
