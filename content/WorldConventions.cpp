#include "content/WorldConventions.h"

#include "engine/physics/Layers.h"

namespace doz::world {

void ApplyWorldConventions(App& app) {
  PhysicsLayers& layers = PhysicsLayers::Of(app);
  layers.SetName(EnvironmentLayer, "Environment");
  layers.SetName(PlayerLayer, "Player");
  layers.SetName(HunterLayer, "Hunter");
  layers.SetName(EnemyLayer, "Enemy");
  layers.SetName(ItemLayer, "Item");
  // The volumes of rooms, hallways, doors, cages and traps wait for characters
  // and items, never for each other or for the level's own moving pieces
  // (doors, cages, the lift): such pairs would be tested on every physics step.
  layers.SetCollision(IgnoreRaycastLayer, IgnoreRaycastLayer, false);
  layers.SetCollision(IgnoreRaycastLayer, EnvironmentLayer, false);
}

}  // namespace doz::world
