#pragma once
// Marks a direct child of a SpawnManager as one of its spawn points. It has
// nothing else: the point is its object's transform.
#include "engine/Component.h"

namespace doz {

class Spawnpoint : public Component {};

}  // namespace doz
