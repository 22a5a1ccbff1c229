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
}

}  // namespace doz::world
