#pragma once
// The object whose static child geometry (its solid box colliders and its
// NavMeshObstacles) becomes the nav-mesh. BuildNavMesh() may run again after
// the geometry changed.
#include "engine/Component.h"
#include "engine/nav/NavMeshWorld.h"

namespace doz {

class NavMeshSurface : public Cloneable<NavMeshSurface> {
 public:
  NavMeshSurface() = default;
  NavMeshBuildSettings& settings() { return _settings; }
  bool BuildNavMesh();
  // The triangles BuildNavMesh would use.
  NavMeshGeometry CollectGeometry() const;

 private:
  NavMeshBuildSettings _settings;
};

}  // namespace doz
