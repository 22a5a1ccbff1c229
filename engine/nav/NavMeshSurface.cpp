/*
 * Gathers the enabled solid boxes and obstacles under the surface into one world-space triangle
 * list and hands it, with the surface's settings, to the current navigation world, which builds
 * the mesh.
 */
#include "engine/nav/NavMeshSurface.h"

#include "engine/GameObject.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"

namespace doz {

namespace {
void AddBox(NavMeshGeometry& geo, Transform& t, glm::vec3 center, glm::vec3 size) {
  glm::vec3 h = size * 0.5f;
  // Corners are transformed one by one, so a rotated box keeps its shape; their bit order is what
  // NavMeshGeometry::AddBox expects.
  glm::vec3 corners[8];
  for (int i = 0; i < 8; ++i)
    corners[i] = t.TransformPoint(center + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
  geo.AddBox(corners);
}
}  // namespace

NavMeshGeometry NavMeshSurface::CollectGeometry() const {
  NavMeshGeometry geo;
  for (BoxCollider* box : gameObject().GetComponentsInChildren<BoxCollider>()) {
    if (box->isTrigger() || !box->enabled()) continue;
    AddBox(geo, box->transform(), box->center(), box->size());
  }
  for (NavMeshObstacle* obstacle : gameObject().GetComponentsInChildren<NavMeshObstacle>())
    if (obstacle->enabled()) AddBox(geo, obstacle->transform(), obstacle->center(), obstacle->size());
  return geo;
}

bool NavMeshSurface::BuildNavMesh() { return NavMeshWorld::Of(app()).Build(CollectGeometry(), _settings); }

}  // namespace doz
