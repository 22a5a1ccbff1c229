/*
 * Rescans the scene for preys at the first call of each frame; later calls share that list.
 */
#include "enemies/EnemyPorts.h"

#include "engine/physics/Collider.h"
#include "player/Prey.h"

namespace doz {

const std::vector<Prey*>& ScenePreyRoster::GetPreyList() {
  uint64_t frame = _app.Time().frameCount();
  if (frame != _frame) {
    _frame = frame;
    _list = _app.FindObjectsOfType<Prey>();
  }
  return _list;
}

}  // namespace doz
