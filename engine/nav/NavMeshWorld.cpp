/*
 * Turns world-space triangles into a tiled walkable mesh, answers point and path queries on it,
 * and steers agents over it. Build bins the triangles by tile, makes the tiles in parallel, joins
 * them into one mesh and sets up the query and the crowd on top. Those two point into the mesh, so
 * all three are replaced together. Agents stay listed through a rebuild and are placed again at
 * its end; an index of -1 marks one that is not in the crowd. Step advances the crowd, then copies
 * positions, headings and remaining distances back to the agents.
 */
#include "engine/nav/NavMeshWorld.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <thread>

#include "engine/App.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshWorldImpl.h"

namespace doz {
namespace {

constexpr int kMaxAgents = 256;
// The crowd keeps at most 256 polygons of path (and asserts on a full one), so
// longer paths are walked in legs of this many polygons.
constexpr int kCrowdLeg = 180;
constexpr int kMaxPlannedPath = 4096;
// Detour's filters accept a polygon when its flags share a bit with the include flags, so a
// polygon left at 0 could not be found.
constexpr unsigned short kWalkableFlag = 1;

// Recast's working data of one tile, freed however the build ends.
struct TileScratch {
  // Each pointer stays null until its stage has run; Recast's free functions accept null, so a
  // build can return early at any stage.
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  ~TileScratch() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
  }
};

unsigned int NextPow2(unsigned int v) {
  unsigned int p = 1;
  while (p < v) p <<= 1;
  return p;
}
unsigned int Log2(unsigned int v) {
  unsigned int r = 0;
  while ((1u << (r + 1)) <= v) ++r;
  return r;
}

}  // namespace

void NavMeshGeometry::AddBox(const glm::vec3 c[8]) {
  // Corner i has bit 0 = +x, bit 1 = +y, bit 2 = +z (in the box's own frame).
  static const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  int base = static_cast<int>(vertices.size() / 3);
  glm::vec3 mid(0);
  for (int i = 0; i < 8; ++i) {
    vertices.insert(vertices.end(), {c[i].x, c[i].y, c[i].z});
    mid += c[i] / 8.0f;
  }
  // Each face is a quad listed around its rim and split into a fan from its first corner, so a box
  // adds 8 vertices and 12 triangles.
  for (auto& f : kFaces) {
    glm::vec3 fc = (c[f[0]] + c[f[1]] + c[f[2]] + c[f[3]]) / 4.0f;
    for (int t = 0; t < 2; ++t) {
      int a = f[0], b = f[1 + t], d = f[2 + t];
      // Recast takes a triangle's up side from its winding: face outwards.
      glm::vec3 n = glm::cross(c[b] - c[a], c[d] - c[a]);
      // The normal is compared with the direction from the box's centre to the face, because a
      // mirroring transform reverses the table's winding. A top face wound downwards would not
      // count as walkable.
      if (glm::dot(n, fc - mid) < 0) std::swap(b, d);
      triangles.insert(triangles.end(), {base + a, base + b, base + d});
    }
  }
}

namespace {

// Builds one tile's Detour data; false when the tile has nothing walkable.
bool BuildTile(rcContext& ctx, const NavMeshBuildSettings& s, const NavMeshGeometry& geo, const std::vector<int>& tris,
               int tx, int tz, const float* origin, unsigned char*& data, int& size) {
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Height and radius round up and climb rounds down, so voxel rounding errs towards a larger,
  // less nimble agent. The defaults give 2.0 / 0.2 = 10 cells of height, 0.4 / 0.2 = 2 of climb
  // and 0.5 / 0.3, rounded up, 2 of radius.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = s.tileSize;
  // The margin lets erosion and region building see the geometry next door, so edges line up
  // across tiles. Build pads its triangle bins by the same radius plus 3 cells; change both
  // together. By default the margin is 5 cells and the grid 96 + 10 = 106 wide.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  float tileWorld = cfg.tileSize * cfg.cs;
  cfg.bmin[0] = origin[0] + tx * tileWorld - cfg.borderSize * cfg.cs;
  cfg.bmin[1] = origin[1];
  cfg.bmin[2] = origin[2] + tz * tileWorld - cfg.borderSize * cfg.cs;
  cfg.bmax[0] = origin[0] + (tx + 1) * tileWorld + cfg.borderSize * cfg.cs;
  cfg.bmax[1] = origin[4];
  cfg.bmax[2] = origin[2] + (tz + 1) * tileWorld + cfg.borderSize * cfg.cs;

  TileScratch w;
  w.solid = rcAllocHeightfield();
  if (!w.solid || !rcCreateHeightfield(&ctx, *w.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return false;
  // Recast marks the triangles flat enough to stand on. The others stay 0, unwalkable, but are
  // still rasterised because they block the way.
  std::vector<unsigned char> areas(tris.size(), 0);
  std::vector<int> flat;
  flat.reserve(tris.size() * 3);
  for (int t : tris)
    flat.insert(flat.end(), {geo.triangles[static_cast<size_t>(t) * 3], geo.triangles[static_cast<size_t>(t) * 3 + 1],
                             geo.triangles[static_cast<size_t>(t) * 3 + 2]});
  int nverts = static_cast<int>(geo.vertices.size() / 3);
  int ntris = static_cast<int>(tris.size());
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, geo.vertices.data(), nverts, flat.data(), ntris, areas.data());
  if (!rcRasterizeTriangles(&ctx, geo.vertices.data(), nverts, flat.data(), areas.data(), ntris, *w.solid,
                            cfg.walkableClimb))
    return false;
  // The order matters: the first filter can make spans walkable (steps within the climb height),
  // the next two take that away again at ledges and where headroom is missing. They need the solid
  // spans, so they run before the compact field is built.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *w.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *w.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *w.solid);
  w.chf = rcAllocCompactHeightfield();
  if (!w.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *w.solid, *w.chf)) return false;
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *w.chf)) return false;
  // Monotone partitioning: no distance field, several times faster than the
  // watershed on a maze's straight corridors, and their polygons are as good.
  if (!rcBuildRegionsMonotone(&ctx, *w.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return false;
  w.cset = rcAllocContourSet();
  if (!w.cset || !rcBuildContours(&ctx, *w.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *w.cset)) return false;
  if (w.cset->nconts == 0) return false;
  w.pmesh = rcAllocPolyMesh();
  if (!w.pmesh || !rcBuildPolyMesh(&ctx, *w.cset, cfg.maxVertsPerPoly, *w.pmesh)) return false;
  if (w.pmesh->npolys == 0) return false;
  for (int i = 0; i < w.pmesh->npolys; ++i) {
    if (w.pmesh->areas[i] == RC_WALKABLE_AREA) w.pmesh->areas[i] = 0;
    w.pmesh->flags[i] = kWalkableFlag;
  }

  dtNavMeshCreateParams p{};
  p.verts = w.pmesh->verts;
  p.vertCount = w.pmesh->nverts;
  p.polys = w.pmesh->polys;
  p.polyAreas = w.pmesh->areas;
  p.polyFlags = w.pmesh->flags;
  p.polyCount = w.pmesh->npolys;
  p.nvp = w.pmesh->nvp;
  // No detail mesh: Detour makes one from the polygons, which is exact on flat floors.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentMaxClimb;
  p.tileX = tx;
  p.tileY = tz;
  p.tileLayer = 0;
  std::memcpy(p.bmin, w.pmesh->bmin, sizeof(p.bmin));
  std::memcpy(p.bmax, w.pmesh->bmax, sizeof(p.bmax));
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  // Detour packs the polygons into a block of its own, so the scratch data can go on return; the
  // block is the caller's until a mesh takes it.
  return dtCreateNavMeshData(&p, &data, &size);
}

}  // namespace

NavMeshWorld::NavMeshWorld(App& app) : _app(app), _impl(std::make_unique<Impl>()) {
  _stepHook = app.Hooks().physicsStep.Subscribe([this] { Step(_app.Time().fixedDeltaTime()); });
}

NavMeshWorld::~NavMeshWorld() {
  // Agents may outlive the world, so those still alive must drop their pointer to it and their
  // crowd index.
  for (auto& r : _agents)
    if (NavMeshAgent* a = r.Get()) {
      a->_world = nullptr;
      a->_index = -1;
    }
}

NavMeshWorld& NavMeshWorld::Of(App& app) {
  Scene* scene = app.Scenes().ActiveScene();
  Slots& slots = scene ? scene->Services() : app.Services();
  return slots.GetOrEmplace<NavMeshWorld>(app);
}

bool NavMeshWorld::HasMesh() const { return _impl->mesh != nullptr; }

int NavMeshWorld::TileCount() const {
  if (!_impl->mesh) return 0;
  int n = 0;
  // Detour's public getTile is the const overload, hence the const pointer. A slot without a
  // header holds no tile.
  const dtNavMesh* m = _impl->mesh.get();
  for (int i = 0; i < m->getMaxTiles(); ++i)
    if (const dtMeshTile* t = m->getTile(i); t && t->header) ++n;
  return n;
}

int NavMeshWorld::PolygonCount() const {
  if (!_impl->mesh) return 0;
  int n = 0;
  const dtNavMesh* m = _impl->mesh.get();
  for (int i = 0; i < m->getMaxTiles(); ++i)
    if (const dtMeshTile* t = m->getTile(i); t && t->header) n += t->header->polyCount;
  return n;
}

void NavMeshWorld::Clear() {
  // Agents keep their world pointer and their place in the list, so a later Build can put them
  // back.
  for (auto& r : _agents)
    if (NavMeshAgent* a = r.Get()) a->_index = -1;
  // The crowd and the query hold raw pointers to the mesh, so they go first.
  _impl->crowd.reset();
  _impl->query.reset();
  _impl->mesh.reset();
}

bool NavMeshWorld::Build(const NavMeshGeometry& geo, const NavMeshBuildSettings& settings) {
  // The old mesh goes before anything is checked, so a failed build leaves the world without a
  // mesh and its agents unplaced.
  Clear();
  if (geo.Empty()) {
    _app.Log().Warning("Nav-mesh build: no geometry.");
    return false;
  }
  _impl->settings = settings;
  _impl->settings.tileSize = std::clamp(settings.tileSize, 16, 256);
  const NavMeshBuildSettings& s = _impl->settings;

  float bmin[3], bmax[3];
  rcCalcBounds(geo.vertices.data(), static_cast<int>(geo.vertices.size() / 3), bmin, bmax);
  float tileWorld = s.tileSize * s.cellSize;
  int tilesX = std::max(1, static_cast<int>(std::ceil((bmax[0] - bmin[0]) / tileWorld)));
  int tilesZ = std::max(1, static_cast<int>(std::ceil((bmax[2] - bmin[2]) / tileWorld)));
  // A 32-bit Detour polygon reference packs tile, polygon and a salt of at least 10 bits, which
  // leaves 22 to share. 5 by 3 tiles are 15, rounded up to 16: 4 tile bits and 18 polygon bits. At
  // the cap of 14 tile bits, 8 remain, or 256 polygons a tile.
  unsigned int tileBits = std::min(Log2(NextPow2(static_cast<unsigned>(tilesX * tilesZ))), 14u);
  unsigned int polyBits = 22 - tileBits;
  if (static_cast<long>(tilesX) * tilesZ > (1l << tileBits)) {
    _app.Log().Error("Nav-mesh build: the area is too large for the tile size.");
    return false;
  }

  dtNavMeshParams params{};
  params.orig[0] = bmin[0];
  params.orig[1] = bmin[1];
  params.orig[2] = bmin[2];
  params.tileWidth = tileWorld;
  params.tileHeight = tileWorld;
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << polyBits;
  std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    _app.Log().Error("Nav-mesh build: could not set up the mesh.");
    return false;
  }

  // Bin triangles by the tiles their bounds (with the tile border) touch.
  int border = static_cast<int>(std::ceil(s.agentRadius / s.cellSize)) + 3;
  float pad = border * s.cellSize;
  std::vector<std::vector<int>> perTile(static_cast<size_t>(tilesX * tilesZ));
  size_t ntris = geo.triangles.size() / 3;
  for (size_t t = 0; t < ntris; ++t) {
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (int k = 0; k < 3; ++k) {
      const float* v = &geo.vertices[static_cast<size_t>(geo.triangles[t * 3 + k]) * 3];
      lo[0] = std::min(lo[0], v[0]);
      hi[0] = std::max(hi[0], v[0]);
      lo[1] = std::min(lo[1], v[2]);
      hi[1] = std::max(hi[1], v[2]);
    }
    // With the defaults pad is 5 * 0.3 = 1.5 and a tile spans 28.8, so a triangle reaching from 29
    // to 30 past the low edge lands in tile 0 (27.5 / 28.8) as well as in tile 1 (31.5 / 28.8).
    int x0 = std::clamp(static_cast<int>(std::floor((lo[0] - pad - bmin[0]) / tileWorld)), 0, tilesX - 1);
    int x1 = std::clamp(static_cast<int>(std::floor((hi[0] + pad - bmin[0]) / tileWorld)), 0, tilesX - 1);
    int z0 = std::clamp(static_cast<int>(std::floor((lo[1] - pad - bmin[2]) / tileWorld)), 0, tilesZ - 1);
    int z1 = std::clamp(static_cast<int>(std::floor((hi[1] + pad - bmin[2]) / tileWorld)), 0, tilesZ - 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) perTile[static_cast<size_t>(z * tilesX + x)].push_back(static_cast<int>(t));
  }

  // Heights of the whole area: the tile boxes share them.
  float origin[6] = {bmin[0], bmin[1] - 1.0f, bmin[2], 0, bmax[1] + s.agentHeight, 0};
  // Tiles are independent: build them on a few threads (each with its own
  // Recast context) and add them to the mesh here, in tile order.
  struct TileOut {
    unsigned char* data = nullptr;
    int size = 0;
  };
  std::vector<TileOut> out(perTile.size());
  // Each thread claims the next tile number atomically and writes to that slot of the output
  // alone, so no lock is needed. The output is sized beforehand and must not grow while the
  // threads run.
  std::atomic<size_t> next{0};
  auto work = [&] {
    rcContext ctx(false);
    for (size_t i = next++; i < perTile.size(); i = next++) {
      if (perTile[i].empty()) continue;
      int x = static_cast<int>(i) % tilesX, z = static_cast<int>(i) / tilesX;
      if (!BuildTile(ctx, s, geo, perTile[i], x, z, origin, out[i].data, out[i].size)) out[i] = {};
    }
  };
  // hardware_concurrency() may report 0, which the clamp turns into 1.
  unsigned threads = s.buildThreads > 0 ? static_cast<unsigned>(s.buildThreads)
                                        : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  threads = std::min<unsigned>(threads, static_cast<unsigned>(perTile.size()));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  int built = 0;
  for (auto& t : out) {
    if (!t.data) continue;
    // With DT_TILE_FREE_DATA the mesh owns the block once addTile succeeds; after a failure it is
    // still ours to free.
    if (dtStatusFailed(mesh->addTile(t.data, t.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(t.data);
      continue;
    }
    ++built;
  }
  if (built == 0) {
    _app.Log().Warning("Nav-mesh build: nothing walkable.");
    return false;
  }

  // The pool of 2048 nodes bounds one path search. When it runs out, Detour returns the way to the
  // best polygon so far, which CalculatePath reports as partial.
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
  if (!query || dtStatusFailed(query->init(mesh.get(), 2048)) || !crowd ||
      !crowd->init(kMaxAgents, std::max(s.agentRadius, 1.0f), mesh.get())) {
    _app.Log().Error("Nav-mesh build: could not set up the queries.");
    return false;
  }
  _impl->mesh = std::move(mesh);
  _impl->query = std::move(query);
  _impl->crowd = std::move(crowd);

  // Refs to destroyed agents go first, since the loop dereferences each one.
  std::erase_if(_agents, [](const Ref<NavMeshAgent>& r) { return !r; });
  for (auto& r : _agents) PlaceAgent(*r);
  return true;
}

bool NavMeshWorld::SamplePosition(glm::vec3 src, NavMeshHit& hit, float maxDistance, int areaMask) const {
  hit = {};
  // Written as a negation so that a NaN distance is refused too.
  if (!_impl->query || !(maxDistance >= 0)) return false;
  // A mask without bit 0, such as 2, gives include flags of 0, which match no polygon.
  dtQueryFilter filter;
  filter.setIncludeFlags(
      static_cast<unsigned short>(areaMask == AllAreas ? 0xffff : (areaMask & 1 ? kWalkableFlag : 0)));
  float ext[3] = {maxDistance, maxDistance, maxDistance};
  float p[3] = {src.x, src.y, src.z};
  float nearest[3];
  dtPolyRef ref = 0;
  if (dtStatusFailed(_impl->query->findNearestPoly(p, ext, &filter, &ref, nearest)) || !ref) return false;
  glm::vec3 at(nearest[0], nearest[1], nearest[2]);
  // The search covers a box whose corners lie beyond maxDistance: with 2, a point offset by (1.5,
  // 0, 1.5) is inside the box but 2.12 away, so it is refused.
  float d = glm::length(at - src);
  if (d > maxDistance) return false;
  hit = {at, d, true};
  return true;
}

bool NavMeshWorld::CalculatePath(glm::vec3 from, glm::vec3 to, NavMeshPath& path, int areaMask) const {
  path = {};
  if (!_impl->query) return false;
  dtQueryFilter filter;
  filter.setIncludeFlags(
      static_cast<unsigned short>(areaMask == AllAreas ? 0xffff : (areaMask & 1 ? kWalkableFlag : 0)));
  float ext[3] = {2.0f, 4.0f, 2.0f};
  float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
  float startPos[3], endPos[3];
  dtPolyRef startRef = 0, endRef = 0;
  if (dtStatusFailed(_impl->query->findNearestPoly(a, ext, &filter, &startRef, startPos)) || !startRef) return false;
  if (dtStatusFailed(_impl->query->findNearestPoly(b, ext, &filter, &endRef, endPos)) || !endRef) return false;
  std::vector<dtPolyRef> polys(kMaxPlannedPath);
  int n = 0;
  // The search writes to the shared query's node pool, so calls must not overlap across threads
  // even though this method is const.
  _impl->query->findPath(startRef, endRef, startPos, endPos, &filter, polys.data(), &n, kMaxPlannedPath);
  if (n <= 0) return false;
  float goal[3] = {endPos[0], endPos[1], endPos[2]};
  // A path that stops short ends in the polygon the search found nearest the goal. Moving the goal
  // to the closest point there keeps the corners on the polygons found.
  if (polys[static_cast<size_t>(n - 1)] != endRef) {
    path.partial = true;
    _impl->query->closestPointOnPoly(polys[static_cast<size_t>(n - 1)], endPos, goal, nullptr);
  }
  constexpr int kMaxCorners = 512;
  std::vector<float> corners(kMaxCorners * 3);
  int count = 0;
  _impl->query->findStraightPath(startPos, goal, polys.data(), n, corners.data(), nullptr, nullptr, &count,
                                 kMaxCorners);
  for (int i = 0; i < count; ++i)
    path.corners.emplace_back(corners[static_cast<size_t>(i * 3)], corners[static_cast<size_t>(i * 3 + 1)],
                              corners[static_cast<size_t>(i * 3 + 2)]);
  return !path.corners.empty();
}

// ------------------------------------------------------------ agents

void NavMeshWorld::AddAgent(NavMeshAgent& a) {
  a._world = this;
  // An agent is listed even while there is no mesh: PlaceAgent then returns early and the next
  // successful Build places it.
  if (std::find(_agents.begin(), _agents.end(), Ref<NavMeshAgent>(&a)) == _agents.end()) _agents.emplace_back(&a);
  PlaceAgent(a);
}

void NavMeshWorld::RemoveAgent(NavMeshAgent& a) {
  if (a._index >= 0 && _impl->crowd) _impl->crowd->removeAgent(a._index);
  a._index = -1;
  a._world = nullptr;
  std::erase_if(_agents, [&](const Ref<NavMeshAgent>& r) { return !r || r.Get() == &a; });
}

void NavMeshWorld::PlaceAgent(NavMeshAgent& a) {
  a._index = -1;
  if (!_impl->crowd) return;
  dtCrowdAgentParams p{};
  p.radius = a._radius;
  p.height = a._height;
  p.maxAcceleration = a._acceleration;
  p.maxSpeed = a._isStopped ? 0.0f : a._speed;
  p.collisionQueryRange = a._radius * 12.0f;
  p.pathOptimizationRange = a._radius * 30.0f;
  p.separationWeight = 2.0f;
  // No velocity-obstacle avoidance: next to the mesh's (already eroded) edges it
  // counts the wall as touching and stops the agent dead; separation keeps
  // agents apart well enough in corridors, for a fraction of the cost.
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  // Snap to the mesh first: the crowd wants a point on it.
  NavMeshHit hit;
  glm::vec3 pos = a.transform().position();
  // Too far from the mesh, the agent stays listed with index -1 and is tried again at the next
  // successful Build.
  if (!SamplePosition(pos, hit, std::max(2.0f, a._height), a._areaMask)) return;
  float at[3] = {hit.position.x, hit.position.y, hit.position.z};
  int idx = _impl->crowd->addAgent(at, &p);
  if (idx < 0) {
    _app.Log().Warning("Navigation agent {} could not join the crowd.", a.name());
    return;
  }
  a._index = idx;
  // A new crowd knows nothing of earlier targets, so an agent with a destination is sent off
  // again.
  if (a._hasDestination) a._requestFailed = !RequestPath(a);
}

bool NavMeshWorld::RequestPath(NavMeshAgent& a) {
  Impl& w = *_impl;
  dtCrowdAgent* ag = w.crowd && a._index >= 0 ? w.crowd->getEditableAgent(a._index) : nullptr;
  if (!ag || !ag->active) return false;
  const dtQueryFilter* filter = w.crowd->getFilter(0);
  float ext[3] = {2.0f, 4.0f, 2.0f};
  float goal[3] = {a._destination.x, a._destination.y, a._destination.z};
  float endPos[3];
  dtPolyRef endRef = 0;
  if (dtStatusFailed(w.query->findNearestPoly(goal, ext, filter, &endRef, endPos)) || !endRef) return false;
  // Planning starts from the polygon the crowd has the agent on, so the new path joins its
  // corridor; searching for the nearest polygon is the fallback.
  dtPolyRef startRef = ag->corridor.getFirstPoly();
  float startPos[3] = {ag->npos[0], ag->npos[1], ag->npos[2]};
  if (!startRef) {
    float snapped[3];
    w.query->findNearestPoly(startPos, ext, filter, &startRef, snapped);
  }
  dtPolyRef targetRef = endRef;
  float target[3] = {endPos[0], endPos[1], endPos[2]};
  a._waypointing = false;
  if (startRef) {
    w.path.resize(kMaxPlannedPath);
    int n = 0;
    w.query->findPath(startRef, endRef, startPos, endPos, filter, w.path.data(), &n, kMaxPlannedPath);
    if (n > 0 && w.path[static_cast<size_t>(n - 1)] != endRef) {
      // Unreachable: head for the nearest reachable point.
      targetRef = w.path[static_cast<size_t>(n - 1)];
      w.query->closestPointOnPoly(targetRef, endPos, target, nullptr);
    }
    if (n > kCrowdLeg) {
      // A way of 400 polygons is first aimed at entry 179. Step calls this again near the end of
      // the leg, and a remaining way of 180 polygons or fewer leaves _waypointing false.
      targetRef = w.path[kCrowdLeg - 1];
      w.query->closestPointOnPoly(targetRef, endPos, target, nullptr);
      a._waypointing = true;
    }
  }
  if (!w.crowd->requestMoveTarget(a._index, targetRef, target)) return false;
  // The crowd works on the request in its later updates, so until Step sees a valid target the
  // agent has no path and an infinite distance left.
  a._hasPath = false;
  a._remaining = std::numeric_limits<float>::infinity();
  return true;
}

void NavMeshWorld::Step(float dt) {
  dtCrowd* crowd = _impl->crowd.get();
  if (!crowd || dt <= 0 || _agents.empty()) return;
  crowd->update(dt, nullptr);
  // Copy: moving an object may run code that adds or removes agents.
  std::vector<Ref<NavMeshAgent>> agents = _agents;
  for (auto& r : agents) {
    NavMeshAgent* a = r.Get();
    // An earlier turn of this loop may have destroyed or removed the agent; a removed one has
    // index -1.
    if (!a || a->_index < 0) continue;
    dtCrowdAgent* ag = crowd->getEditableAgent(a->_index);
    if (!ag || !ag->active) continue;
    glm::vec3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
    glm::vec3 vel(ag->vel[0], ag->vel[1], ag->vel[2]);
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
      const float* end = ag->corridor.getTarget();
      a->_corridorEnd = glm::vec3(end[0], end[1], end[2]);
      a->_hasPath = true;
      // Along the corners the crowd knows, then straight on to the end.
      float d = 0;
      glm::vec3 prev = pos;
      bool reachedEnd = false;
      // From (0,0,0) over corners (3,0,0) and (3,0,4), d is 3 + 4 = 7. The crowd keeps just the
      // next few corners, so without the end flag the straight gap to the corridor's end is added.
      for (int i = 0; i < ag->ncorners; ++i) {
        glm::vec3 c(ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1], ag->cornerVerts[i * 3 + 2]);
        d += glm::length(c - prev);
        prev = c;
        if (ag->cornerFlags[i] & DT_STRAIGHTPATH_END) reachedEnd = true;
      }
      if (!reachedEnd) d += glm::length(a->_corridorEnd - prev);
      // On a leg, the part beyond its end is a straight-line estimate, so the distance reported
      // can be shorter than the real way.
      if (a->_waypointing) {
        // Part of the way along a long path: plan the next leg before this one ends.
        a->_remaining = d + glm::length(a->_destination - a->_corridorEnd);
        if (d < 4.0f) RequestPath(*a);
      } else {
        a->_remaining = d;
      }
      // The floor of 0.05 lets an agent with a stopping distance of 0 arrive, as it would hardly
      // hit the exact point. The end of a leg does not count as arrival.
      if (!a->_waypointing && d <= std::max(a->_stoppingDistance, 0.05f)) {
        // Arrived: stand still, as the game reads a stopped agent by its zero velocity.
        crowd->resetMoveTarget(a->_index);
        std::fill(ag->vel, ag->vel + 3, 0.0f);
        std::fill(ag->nvel, ag->nvel + 3, 0.0f);
        std::fill(ag->dvel, ag->dvel + 3, 0.0f);
        vel = glm::vec3(0);
        a->_hasPath = false;
      }
    } else if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
      a->_hasPath = false;
      a->_requestFailed = true;
      a->_remaining = std::numeric_limits<float>::infinity();
    }
    Transform& t = a->transform();
    // The crowd decides where a placed agent is: a position set on the object by other code since
    // the last step is overwritten here.
    t.SetPosition(pos);
    glm::vec3 flat(vel.x, 0, vel.z);
    // A zero vector cannot be normalised, and at a crawl the direction is unsteady. Height was
    // dropped above so that slopes do not tilt the agent.
    if (a->_updateRotation && glm::length(flat) > 0.1f) {
      Quat want = Rotation::LookRotation(glm::normalize(flat));
      t.SetRotation(Rotation::RotateTowards(t.rotation(), want, a->_angularSpeed * dt));
    }
  }
}

namespace NavMesh {
bool SamplePosition(glm::vec3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
  return NavMeshWorld::Of(App::Current()).SamplePosition(sourcePosition, hit, maxDistance, areaMask);
}
bool CalculatePath(glm::vec3 from, glm::vec3 to, NavMeshPath& path, int areaMask) {
  return NavMeshWorld::Of(App::Current()).CalculatePath(from, to, path, areaMask);
}
}  // namespace NavMesh

}  // namespace doz
