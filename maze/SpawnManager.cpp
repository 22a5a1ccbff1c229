/*
 * Collects the spawn points once, then hands out a random free one or the one at an index. The
 * lookups go through SpawnPoints, which runs Init first, so callers need no set-up call. A drawn
 * point stays free until something is parented under it.
 */
#include "maze/SpawnManager.h"

#include "engine/App.h"
#include "maze/Spawnpoint.h"

namespace doz {

void SpawnManager::Init() {
  if (_isInit) return;
  _isInit = true;
  for (Transform* child : transform().children())
    if (child->gameObject().GetComponent<Spawnpoint>()) _spawnPointsArray.emplace_back(child);
}

const std::vector<Ref<Transform>>& SpawnManager::SpawnPoints() {
  Init();
  return _spawnPointsArray;
}

Transform* SpawnManager::GetSpawnPoint() { return GetSpawnPoint(static_cast<int32_t*>(nullptr)); }

Transform* SpawnManager::GetSpawnPoint(int32_t index) {
  const auto& points = SpawnPoints();
  if (index < 0 || static_cast<size_t>(index) >= points.size()) return nullptr;
  return points[static_cast<size_t>(index)].Get();
}

int32_t SpawnManager::FreeCount() {
  int32_t n = 0;
  for (const auto& p : SpawnPoints())
    if (p && IsFree(*p)) ++n;
  return n;
}

Transform* SpawnManager::GetSpawnPoint(int32_t* index) {
  if (index) *index = -1;
  const auto& points = SpawnPoints();
  std::vector<int32_t> free;
  // Keeps indexes into the full list: with points 0 and 2 free, free is {0, 2} and a draw of 1
  // gives point 2.
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i] && IsFree(*points[i])) free.push_back(static_cast<int32_t>(i));
  if (free.empty()) return nullptr;
  int32_t chosen = free[static_cast<size_t>(app().Random().Range(0, static_cast<int32_t>(free.size())))];
  if (index) *index = chosen;
  return points[static_cast<size_t>(chosen)].Get();
}

}  // namespace doz
