#pragma once
// One hallway piece of one cell: its floor, its four wall plugs and the
// volume that marks it visited when the local player walks in. Built locally
// on every client from the cell grid; the walls toward built neighbours hide.
#include "common/Types.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/physics/Collider.h"

namespace doz {

class Hallway : public Component, public TriggerListener {
 public:
  // Toward +y, -y, -x and +x on the grid (+z, -z, -x, +x in the world).
  enum class Side { North = 0, South = 1, West = 2, East = 3 };

  Int2 Position{0, 0};
  bool IsVisited = false;

  void SetWall(Side side, GameObject& wall) { _walls[static_cast<int>(side)] = &wall; }
  GameObject* GetWall(Side side) const { return _walls[static_cast<int>(side)].Get(); }
  void HideWall(Side side) {
    if (GameObject* wall = GetWall(side)) wall->SetActive(false);
  }

  void OnTriggerEnter(Collider& other) override;

 private:
  // _northWall, _southWall, _westWall, _eastWall
  Ref<GameObject> _walls[4];
};

}  // namespace doz
