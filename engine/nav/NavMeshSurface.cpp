#include "engine/nav/NavMeshSurface.h"

#include "engine/GameObject.h"
#include "engine/physics/BoxCollider.h"

namespace doz {

NavMeshGeometry NavMeshSurface::CollectGeometry() const {
  NavMeshGeometry geo;
  for (BoxCollider* box : gameObject().GetComponentsInChildren<BoxCollider>()) {
    if (box->isTrigger() || !box->enabled()) continue;
    Transform& t = box->transform();
    glm::vec3 h = box->size() * 0.5f;
    glm::vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
      glm::vec3 local = box->center() + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
      corners[i] = t.TransformPoint(local);
    }
    geo.AddBox(corners);
  }
  return geo;
}

bool NavMeshSurface::BuildNavMesh() { return NavMeshWorld::Of(app()).Build(CollectGeometry(), _settings); }

}  // namespace doz
