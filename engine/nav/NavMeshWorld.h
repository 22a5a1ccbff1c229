#pragma once
// The navigation world of one scene: the nav-mesh built at run time from a
// surface's static geometry (Recast, tiled), nearest-point queries (Detour)
// and the crowd that moves the agents (DetourCrowd). Kept in
// Scene::Services(); the crowd moves once per fixed step.
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/Event.h"
#include "engine/Ref.h"

namespace doz {

class App;
class NavMeshAgent;

struct NavMeshBuildSettings {
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentMaxClimb = 0.4f;
  float agentMaxSlope = 45.0f;
  float cellSize = 0.3f;    // voxel side on the ground
  float cellHeight = 0.2f;  // voxel height
  int tileSize = 96;        // voxels per tile side
  int buildThreads = 0;     // tiles built at once; 0: as many cores as there are, up to 4
};

// World-space triangles (three vertex indices each) of the walkable geometry.
struct NavMeshGeometry {
  std::vector<float> vertices;  // x, y, z
  std::vector<int> triangles;
  void AddBox(const glm::vec3 corners[8]);
  bool Empty() const { return triangles.empty(); }
};

struct NavMeshHit {
  glm::vec3 position{0};
  float distance = 0;
  bool hit = false;
};

constexpr int AllAreas = -1;

// A planned way over the mesh: the corner points from start to end. Partial
// when the goal cannot be reached; the corners then end at the nearest
// reachable point.
struct NavMeshPath {
  std::vector<glm::vec3> corners;
  bool partial = false;
  bool Empty() const { return corners.empty(); }
};

class NavMeshWorld {
 public:
  explicit NavMeshWorld(App& app);
  ~NavMeshWorld();
  NavMeshWorld(const NavMeshWorld&) = delete;
  NavMeshWorld& operator=(const NavMeshWorld&) = delete;
  // The world of the app's active scene (or of the app while no scene is loaded).
  static NavMeshWorld& Of(App& app);

  // Builds (or rebuilds) the mesh; agents are placed again on the new mesh.
  // False, with a log line, when the geometry gives no walkable surface.
  bool Build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings);
  void Clear();
  bool HasMesh() const;
  int TileCount() const;
  int PolygonCount() const;

  // The nearest mesh point within maxDistance of sourcePosition.
  bool SamplePosition(glm::vec3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask = AllAreas) const;

  // Plans a path between two points near the mesh (each snapped within a few
  // metres). False when either end has no mesh point near it.
  bool CalculatePath(glm::vec3 from, glm::vec3 to, NavMeshPath& path, int areaMask = AllAreas) const;

  // Moves the crowd by dt seconds and the agents' objects with it (the hook calls it).
  void Step(float dt);

 private:
  friend class NavMeshAgent;
  struct Impl;
  void AddAgent(NavMeshAgent& a);
  void RemoveAgent(NavMeshAgent& a);
  void PlaceAgent(NavMeshAgent& a);
  // Plans the agent's path to its destination and gives the crowd its target.
  bool RequestPath(NavMeshAgent& a);

  App& _app;
  std::unique_ptr<Impl> _impl;
  std::vector<Ref<NavMeshAgent>> _agents;
  Subscription _stepHook;
};

// Class-wide access through the running client, as game code calls it.
namespace NavMesh {
bool SamplePosition(glm::vec3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask = AllAreas);
bool CalculatePath(glm::vec3 from, glm::vec3 to, NavMeshPath& path, int areaMask = AllAreas);
}  // namespace NavMesh

}  // namespace doz
