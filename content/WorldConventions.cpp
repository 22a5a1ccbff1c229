#include "content/WorldConventions.h"

#include "engine/App.h"
#include "engine/physics/Layers.h"

namespace doz::world {

bool IsWorldTag(std::string_view tag) {
  for (const char* known :
       {PlayerTag, EnemyTag, HunterTag, HunterAreaTag, ItemTag, KeyTag, FirstAidKitTag, AimTargetTag})
    if (tag == known) return true;
  return false;
}

void ApplyWorldConventions(App& app) {
  PhysicsLayers& layers = PhysicsLayers::Of(app);
  layers.SetName(EnvironmentLayer, EnvironmentLayerName);
  layers.SetName(PlayerLayer, PlayerLayerName);
  layers.SetName(HunterLayer, HunterLayerName);
  layers.SetName(EnemyLayer, EnemyLayerName);
  layers.SetName(ItemLayer, ItemLayerName);
  layers.SetName(HunterGhostLayer, HunterGhostLayerName);
  layers.SetName(RagdollLayer, RagdollLayerName);
  layers.SetName(AimTargetLayer, AimTargetLayerName);
  layers.SetName(CageLayer, CageLayerName);
  // The ghost passes through every body and every body's volume; walls still hold it.
  for (int other : {HunterLayer, HunterGhostLayer, PlayerLayer, EnemyLayer, RagdollLayer})
    layers.SetCollision(HunterGhostLayer, other, false);
  // A falling body never catches on the capsule of a living player.
  layers.SetCollision(PlayerLayer, RagdollLayer, false);
  // The volumes of rooms, hallways, doors, cages and traps wait for characters
  // and items, never for each other or for the level's own moving pieces
  // (doors, cages, the lift): such pairs would be tested on every physics step.
  layers.SetCollision(IgnoreRaycastLayer, IgnoreRaycastLayer, false);
  layers.SetCollision(IgnoreRaycastLayer, EnvironmentLayer, false);
}

}  // namespace doz::world
