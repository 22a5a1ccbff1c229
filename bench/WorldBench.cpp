// The world layer's hot paths: building the nav-mesh of a full maze, one fixed
// step of a busy match, and the enemies' 66-unit sight ray through the walls.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <array>
#include <memory>
#include <vector>

#include "bench/BenchMaze.h"
#include "engine/App.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"

namespace {
using namespace doz;

constexpr int kCells = 40;
constexpr float kCell = 4.0f;

struct WallBox {
  glm::vec3 center, size;
};

// A perfect maze of kCells x kCells cells (depth-first carving), its walls
// as boxes, plus one floor box: about 1,700 walls, as dense as a real match.
std::vector<WallBox> MazeWalls(int seed) {
  auto wall = bench::CarveMaze(kCells, seed);
  std::vector<WallBox> out;
  out.push_back({{kCells * kCell / 2, -0.5f, kCells * kCell / 2}, {kCells * kCell, 1, kCells * kCell}});
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      const auto& w = wall[z * kCells + x];
      if (w[0]) out.push_back({{(x + 1) * kCell, 1.5f, (z + 0.5f) * kCell}, {0.2f, 3, kCell}});
      if (w[1]) out.push_back({{(x + 0.5f) * kCell, 1.5f, (z + 1) * kCell}, {kCell, 3, 0.2f}});
    }
  for (int i = 0; i < kCells; ++i) {
    out.push_back({{0, 1.5f, (i + 0.5f) * kCell}, {0.2f, 3, kCell}});
    out.push_back({{(i + 0.5f) * kCell, 1.5f, 0}, {kCell, 3, 0.2f}});
  }
  return out;
}

GameObject& BuildMaze(App& app, const std::vector<WallBox>& walls) {
  GameObject& root = app.CreateGameObject("Maze");
  root.AddComponent<NavMeshSurface>();
  for (const auto& w : walls) {
    GameObject& go = app.CreateGameObject("Wall");
    go.transform().SetParent(&root.transform());
    go.transform().SetPosition(w.center);
    go.AddComponent<BoxCollider>().SetSize(w.size);
  }
  return root;
}

void World_NavMeshBuild40x40(benchmark::State& state) {
  App app({.name = "bench", .seed = 1});
  App::CurrentScope scope(app);
  GameObject& root = BuildMaze(app, MazeWalls(7));
  auto* surface = root.GetComponent<NavMeshSurface>();
  surface->settings().buildThreads = static_cast<int>(state.range(0));
  state.counters["threads"] = static_cast<double>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(surface->BuildNavMesh());
  NavMeshWorld& nav = NavMeshWorld::Of(app);
  state.counters["tiles"] = nav.TileCount();
  state.counters["polys"] = nav.PolygonCount();
  state.SetLabel("40x40-cell maze of box walls, budget 100 ms");
}
// Wall-clock time: the tiles are built on worker threads (0 = the default, up to 4).
BENCHMARK(World_NavMeshBuild40x40)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Walks a capsule round in a circle every fixed step, as a player would.
struct Walker : Component {
  float angle = 0;
  void FixedUpdate() override {
    angle += 0.05f;
    GetComponent<CharacterController>()->Move(glm::vec3(std::sin(angle), -0.5f, std::cos(angle)) * 0.1f);
  }
};

void World_FixedStep2000Boxes6Capsules50Agents(benchmark::State& state) {
  App app({.name = "bench", .seed = 1});
  App::CurrentScope scope(app);
  app.SetFixedFrameTime(0.02f);
  auto walls = MazeWalls(7);
  GameObject& root = BuildMaze(app, walls);
  // Top up to 2,000 static boxes (furniture along the cell centres' edges).
  for (size_t i = walls.size(); i < 2000; ++i) {
    GameObject& go = app.CreateGameObject("Crate");
    go.transform().SetPosition({(i % kCells + 0.2f) * kCell, 0.25f, (i / kCells % kCells + 0.2f) * kCell});
    go.AddComponent<BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
  }
  root.GetComponent<NavMeshSurface>()->BuildNavMesh();
  for (int i = 0; i < 6; ++i) {
    GameObject& p = app.CreateGameObject("Player");
    p.transform().SetPosition({(i * 6 + 2.5f) * kCell, 1.0f, 2.0f * kCell});
    auto& cc = p.AddComponent<CharacterController>();
    cc.SetRadius(0.4f);
    cc.SetHeight(1.8f);
    p.AddComponent<Walker>();
  }
  std::vector<NavMeshAgent*> agents;
  Random& rnd = app.Random();
  auto cellCentre = [&] {
    return glm::vec3((rnd.Range(0, kCells) + 0.5f) * kCell, 0, (rnd.Range(0, kCells) + 0.5f) * kCell);
  };
  for (int i = 0; i < 50; ++i) {
    GameObject& z = app.CreateGameObject("Zombie");
    z.transform().SetPosition(cellCentre());
    auto& a = z.AddComponent<NavMeshAgent>();
    a.SetSpeed(3.5f);
    a.SetStoppingDistance(0.5f);
    a.SetDestination(cellCentre());
    agents.push_back(&a);
  }
  for (int i = 0; i < 10; ++i) app.Tick();
  int frame = 0;
  for (auto _ : state) {
    app.Tick();
    // Fresh goals now and then, as chasing zombies get them.
    if (++frame % 25 == 0) agents[static_cast<size_t>(frame / 25 % 50)]->SetDestination(cellCentre());
  }
  state.counters["boxes"] = static_cast<double>(PhysicsWorld::Of(app).StaticBoxCount());
  state.SetLabel("one fixed step: 2,000 static boxes, 6 capsules, 50 agents; budget 0.5 ms");
}
BENCHMARK(World_FixedStep2000Boxes6Capsules50Agents)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Rays from random points in the maze towards random directions, 66 units long.
struct Rays {
  std::vector<glm::vec3> origins, directions;
  explicit Rays(int n) {
    SeededRandom rnd(11);
    for (int i = 0; i < n; ++i) {
      origins.push_back({(rnd.Next(0, kCells) + 0.5f) * kCell, 1.6f, (rnd.Next(0, kCells) + 0.5f) * kCell});
      float a = static_cast<float>(rnd.NextDouble() * 6.2831853);
      directions.push_back({std::sin(a), -0.01f, std::cos(a)});
    }
  }
};

// The maze, with 6 player capsules and 50 zombie capsules among its walls
// (the moving colliders a real sight ray also has to consider).
PhysicsWorld& RayMaze(App& app, int wallLayer) {
  auto walls = MazeWalls(7);
  GameObject& root = BuildMaze(app, walls);
  for (Transform* t : root.transform().children()) t->gameObject().SetLayer(wallLayer);
  for (auto* c : root.GetComponentsInChildren<BoxCollider>()) c->SyncTransform();
  SeededRandom rnd(5);
  for (int i = 0; i < 56; ++i) {
    GameObject& go = app.CreateGameObject(i < 6 ? "Player" : "Zombie");
    go.transform().SetPosition({(rnd.Next(0, kCells) + 0.3f) * kCell, 1.0f, (rnd.Next(0, kCells) + 0.3f) * kCell});
    if (i < 6)
      go.AddComponent<CharacterController>();
    else
      go.AddComponent<CapsuleCollider>();
  }
  PhysicsWorld& world = PhysicsWorld::Of(app);
  world.Step(0.02f);
  return world;
}

void RunRays(benchmark::State& state, PhysicsWorld& world, uint32_t mask) {
  Rays rays(4096);
  size_t i = 0, hits = 0;
  double length = 0;
  for (auto _ : state) {
    RaycastHit hit;
    bool got = world.Raycast(rays.origins[i], rays.directions[i], &hit, 66.0f, mask);
    hits += got;
    length += got ? hit.distance : 66.0;
    benchmark::DoNotOptimize(hit);
    i = (i + 1) & 4095;
  }
  auto n = static_cast<double>(state.iterations());
  state.counters["hit%"] = 100.0 * static_cast<double>(hits) / n;
  state.counters["length"] = length / n;
}

void World_Raycast66Units(benchmark::State& state) {
  App app({.name = "bench", .seed = 1});
  App::CurrentScope scope(app);
  RunRays(state, RayMaze(app, 0), AllLayers);
  state.SetLabel("first hit of the sight ray in a 40x40 maze with 56 movers, budget 5 us");
}
BENCHMARK(World_Raycast66Units)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The worst case of the grid walk: the mask skips the walls, so every ray runs
// its whole 66 units through about 20 cells and their boxes.
void World_Raycast66UnitsFullLength(benchmark::State& state) {
  App app({.name = "bench", .seed = 1});
  App::CurrentScope scope(app);
  RunRays(state, RayMaze(app, 8), ~LayerMask::Of(8));
  state.SetLabel("whole 66 units through the walls' cells, budget 5 us");
}
BENCHMARK(World_Raycast66UnitsFullLength)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same rays with Bullet's own ray test over the same boxes: the reference
// the grid path is measured against. The ray runs its full length (every
// wall along it is tested), as a sight check against one target does.
void World_RaycastBulletBaseline(benchmark::State& state) {
  auto walls = MazeWalls(7);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  for (const auto& w : walls) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(w.size.x / 2, w.size.y / 2, w.size.z / 2)));
    objects.push_back(std::make_unique<btCollisionObject>());
    objects.back()->setCollisionShape(shapes.back().get());
    objects.back()->setWorldTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(w.center.x, w.center.y, w.center.z)));
    world.addCollisionObject(objects.back().get());
  }
  world.updateAabbs();
  Rays rays(4096);
  size_t i = 0;
  for (auto _ : state) {
    glm::vec3 o = rays.origins[i], e = o + rays.directions[i] * 66.0f;
    btCollisionWorld::ClosestRayResultCallback cb(btVector3(o.x, o.y, o.z), btVector3(e.x, e.y, e.z));
    world.rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
    benchmark::DoNotOptimize(cb.m_closestHitFraction);
    i = (i + 1) & 4095;
  }
  state.SetLabel("reference: Bullet rayTest over the same walls");
}
BENCHMARK(World_RaycastBulletBaseline)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
