// The master's per-frame cost of the enemies: forty zombies (sight rays,
// agents, state machines) and the Dozivaduv in a 20 x 20-cell maze of box
// walls with its nav-mesh, four humans among them; measured against the same
// frame without the enemies. And one zombie's sight check.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchMaze.h"
#include "content/DovedozozTemplate.h"
#include "content/HumanTemplate.h"
#include "content/ZombieTemplate.h"
#include "dovedozoz/DovedozozController.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieAttackController.h"
#include "enemies/ZombieLookController.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "player/PlayerController.h"
#include "player/Prey.h"

namespace {
using namespace doz;

constexpr int kCells = 20;
// With 20 cells a side the maze covers 0 to 80 on x and z.
constexpr float kCell = 4.0f;

// A perfect maze (depth-first carving) with every third wall knocked through, as box walls on a nav-mesh surface.
void BuildMaze(App& app) {
  auto wall = bench::CarveMaze(kCells, 17);
  GameObject& root = app.CreateGameObject("Maze");
  // Centres and sizes are in the root's space, because each wall is parented without keeping its
  // world pose.
  auto box = [&](glm::vec3 center, glm::vec3 size) {
    GameObject& go = app.CreateGameObject("Wall");
    go.transform().SetParent(&root.transform(), false);
    go.transform().SetPosition(center);
    go.AddComponent<BoxCollider>().SetSize(size);
  };
  // The floor slab is 1 thick and centred at y = -0.5, so its top lies at y = 0, where CellCenter
  // puts things.
  box({kCells * kCell / 2, -0.5f, kCells * kCell / 2}, {kCells * kCell, 1, kCells * kCell});
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      // The choice is made per cell, not per wall: cell (1, 2) loses both of its walls, (1, 1)
      // keeps whatever the carving left. Cells own just their +x and +z sides, so nothing is built
      // along x = 0 or z = 0.
      bool open = (x + z) % 3 == 0;
      if (wall[z * kCells + x][0] && !open) box({(x + 1) * kCell, 1.5f, (z + 0.5f) * kCell}, {0.2f, 3, kCell});
      if (wall[z * kCells + x][1] && !open) box({(x + 0.5f) * kCell, 1.5f, (z + 1) * kCell}, {kCell, 3, 0.2f});
    }
  // Comes last, once the floor and all the walls exist to be built into the mesh.
  root.AddComponent<NavMeshSurface>().BuildNavMesh();
}

Vec3 CellCenter(int x, int z) { return Vec3((x + 0.5f) * kCell, 0, (z + 0.5f) * kCell); }

// The app is declared first and so destroyed last, after the references to its objects.
struct World {
  App app{AppConfig{.name = "master", .seed = 3}};
  std::vector<Ref<PlayerController>> humans;
  std::vector<Ref<Zombie>> zombies;

  // Templates must be registered before anything is instantiated from them. Without enemies the
  // constructor stops after the humans, so the baseline keeps the same maze, camera rig and
  // humans.
  explicit World(bool enemies) {
    app.SetFixedFrameTime(1.0f / 60);
    App::CurrentScope scope(app);
    RegisterHumanTemplates(app);
    RegisterDovedozozTemplates(app);
    RegisterZombieTemplates(app);
    BuildMaze(app);
    app.Instantiate(CameraRigTemplateName);
    for (int i = 0; i < 4; ++i)
      humans.emplace_back(app.Instantiate(HumanTemplateName, CellCenter(4 + 4 * i, 10), Quat(1, 0, 0, 0))
                              ->GetComponent<PlayerController>());
    if (!enemies) return;
    // A fixed seed, so that repetitions start from the same crowd; two zombies may draw the same
    // cell.
    SeededRandom rnd(5);
    for (int i = 0; i < 40; ++i) {
      Vec3 at = CellCenter(rnd.Next(0, kCells), rnd.Next(0, kCells));
      GameObject* go = app.Instantiate(ZombieTemplateName, at, Rotation::AngleAxis(rnd.Next(0, 360), Mathf::Up));
      // Their bites hurt nobody here: the humans stay prey for the whole run.
      ZombieAttackController* attack = go->GetComponent<ZombieAttackController>();
      ZombieTuning harmless = attack->Tuning();
      harmless.damage = 0;
      attack->SetTuning(harmless);
      zombies.emplace_back(go->GetComponent<Zombie>());
    }
    GameObject* d = app.Instantiate(DovedozozTemplateName, CellCenter(10, 12), Quat(1, 0, 0, 0));
    d->GetComponent<DovedozozController>()->States()->CmdToGhostForm(false);
  }
  // The humans walk back and forth along their row, so the zombies have someone to see and chase.
  void Frame(int frame) {
    // One full swing takes about 628 frames, some 10.5 s at 60 frames a second. It shifts z by up
    // to 6 either way, from 36 to 48 around the row's centre at 42.
    float s = std::sin(frame * 0.01f);
    for (size_t i = 0; i < humans.size(); ++i)
      if (PlayerController* h = humans[i].Get())
        h->transform().SetPosition(CellCenter(4 + 4 * i, 10) + Vec3(0, 0, 6 * s));
    app.Tick();
  }
};

void Enemies_FortyZombiesAndTheDozivaduvMasterFrame(benchmark::State& state) {
  World w(state.range(0) != 0);
  // Two simulated seconds pass untimed, so the start-up frames stay out of the result. The timed
  // loop goes on from frame 120, which keeps the humans from jumping.
  for (int f = 0; f < 120; ++f) w.Frame(f);
  int frame = 120;
  for (auto _ : state) w.Frame(frame++);
  // Shows whether the enemies had prey to work on; the baseline has no zombies and reports 0.
  int chasing = 0;
  for (auto& z : w.zombies)
    if (z && z->LookController()->LastPrey) ++chasing;
  state.counters["zombies_that_saw_prey"] = chasing;
  state.SetLabel(state.range(0) ? "40 zombies + Dozivaduv + 4 humans, master; budget 0.4 ms over the baseline"
                                : "baseline: the same frame with 4 humans and no enemies");
}
BENCHMARK(Enemies_FortyZombiesAndTheDozivaduvMasterFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Times the sight check by itself: no frame is ticked inside the loop, so zombie and human stay
// where the setup left them.
void Enemies_OneZombieSightCheck(benchmark::State& state) {
  World w(false);
  App::CurrentScope scope(w.app);
  // Human 1 stands in cell (8, 10), at z = 42, so the zombie starts at z = 39, in cell (8, 9). The
  // knock-through rule leaves that border alone, so the maze seed decides whether a wall stands
  // between them.
  GameObject* go = w.app.Instantiate(ZombieTemplateName, CellCenter(8, 10) + Vec3(0, 0, -3), Quat(1, 0, 0, 0));
  // Switched off before the tick below, so the zombie's own logic doesn't change the distance of
  // 3.
  go->GetComponent<Zombie>()->SetEnabled(false);
  w.app.Tick();
  // Brings the colliders up to date with the transforms before the first ray is cast.
  PhysicsWorld::Of(w.app).SyncTransforms();
  ZombieLookController& look = *go->GetComponent<ZombieLookController>();
  Prey& prey = *w.humans[1]->PreyComponent();
  float distance = 0;
  bool seen = false;
  for (auto _ : state) {
    seen = look.CheckPreyVisible(prey, distance);
    benchmark::DoNotOptimize(seen);
  }
  // The last check's result, 1 or 0: read the time together with it, since a check that fails may
  // take a different path.
  state.counters["visible"] = seen;
  state.SetLabel("cone + ray to a human 3 m ahead in the maze; budget 3 us");
}
BENCHMARK(Enemies_OneZombieSightCheck)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
