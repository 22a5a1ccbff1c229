/*
 * Keeps a slot's doorway and wall plug in opposite states, also for a plug assigned after Use.
 */
#include "maze/Pass.h"

namespace doz {

void Pass::SetWallObject(GameObject* wall) {
  _wallObject = wall;
  if (wall) wall->SetActive(!IsUsed);
}

void Pass::Use(bool used) {
  IsUsed = used;
  if (GameObject* wall = _wallObject.Get()) wall->SetActive(!used);
  if (GameObject* door = _doorObject.Get()) door->SetActive(used);
}

}  // namespace doz
