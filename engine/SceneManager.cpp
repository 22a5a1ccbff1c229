/*
 * Keeps the table of scene builders and turns a load request, by name or index, into a queued
 * index; it builds and destroys nothing itself.
 */
#include "engine/SceneManager.h"

namespace doz {

int SceneManager::Register(std::string name, Builder builder) {
  for (size_t i = 0; i < _scenes.size(); ++i)
    if (_scenes[i].name == name) {
      // A known name keeps its slot and only its builder changes, so indices handed out earlier
      // stay valid.
      _scenes[i].builder = std::move(builder);
      return static_cast<int>(i);
    }
  _scenes.push_back({std::move(name), std::move(builder)});
  return static_cast<int>(_scenes.size() - 1);
}

bool SceneManager::Has(std::string_view name) const { return BuildIndexOf(name) >= 0; }

int SceneManager::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < _scenes.size(); ++i)
    if (_scenes[i].name == name) return static_cast<int>(i);
  return -1;
}

bool SceneManager::LoadScene(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) return false;
  // Overwrites a request still waiting, so the last one wins.
  _pending = index;
  return true;
}

bool SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCount()) return false;
  _pending = buildIndex;
  return true;
}

}  // namespace doz
