// The desktop renderer's CPU half: building one frame's draw list (cameras,
// frustum culling, material lookup, ordering, the nearest lamps) for a
// production-size match. Two worlds: a synthetic one (~2,000 static maze
// pieces under their room objects, 6 characters and 40 zombies of several
// parts each, the rooms' lamps), and the game's own: a maze generated from
// the production configuration with the real templates of 5 humans, the
// Dozivaduv, 40 zombies and the camera rig, seen through the rig's camera.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "content/Content.h"
#include "content/DovedozozTemplate.h"
#include "content/HumanTemplate.h"
#include "content/MazeTemplates.h"
#include "content/ZombieTemplate.h"
#include "engine/App.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "maze/Generator2D.h"
#include "platform/desktop/FrameBuilder.h"

namespace {
using namespace doz;

constexpr int kRooms = 10;  // 10 x 10 rooms of 4 x 4 cells
constexpr float kCell = 4.0f;

GameObject& Part(App& app, Transform* parent, PrimitiveMesh mesh, glm::vec3 at, glm::vec3 size, const char* mat) {
  GameObject& go = app.CreateGameObject("part");
  if (parent) go.transform().SetParent(parent, false);
  go.transform().SetLocalPosition(at);
  go.AddComponent<MeshRenderer>(mesh, size, mat);
  return go;
}

// A character: body, head, arms and a weapon, as the templates build them.
void Character(App& app, glm::vec3 at, const char* skin) {
  GameObject& root = app.CreateGameObject("character");
  root.transform().SetPosition(at);
  Transform* t = &root.transform();
  Part(app, t, PrimitiveMesh::Capsule, {0, 0.9f, 0}, {0.6f, 1.8f, 0.6f}, skin);
  Part(app, t, PrimitiveMesh::Sphere, {0, 1.75f, 0}, {0.35f, 0.35f, 0.35f}, skin);
  Part(app, t, PrimitiveMesh::Box, {-0.4f, 1.2f, 0}, {0.15f, 0.6f, 0.15f}, skin);
  Part(app, t, PrimitiveMesh::Box, {0.4f, 1.2f, 0}, {0.15f, 0.6f, 0.15f}, skin);
  Part(app, t, PrimitiveMesh::Box, {0.45f, 1.0f, 0.3f}, {0.05f, 0.05f, 0.8f}, "Metal");
  Part(app, t, PrimitiveMesh::Cylinder, {0, 0.05f, 0}, {0.5f, 0.1f, 0.5f}, "Wood");
}

struct Match {
  App app;
  MaterialLibrary materials;
  std::unique_ptr<desktop::FrameBuilder> builder;
  size_t renderers = 0;

  Match() {
    auto lib = MaterialLibrary::FromJson(nlohmann::json::parse(R"({"materials": [
        {"name": "Default"}, {"name": "Floor"}, {"name": "Wall"}, {"name": "Wood"}, {"name": "Metal"},
        {"name": "Skin"}, {"name": "Rot", "color": [0.3, 0.4, 0.25]},
        {"name": "Ghost", "color": [0.6, 0.8, 1, 0.35]}, {"name": "Lamp", "emission": [1, 0.8, 0.6]}]})"));
    materials = *lib;
    builder = std::make_unique<desktop::FrameBuilder>(materials, desktop::RenderSettings{});
    Random rnd(5);
    const float room = 4 * kCell;
    for (int rz = 0; rz < kRooms; ++rz)
      for (int rx = 0; rx < kRooms; ++rx) {
        GameObject& r = app.CreateGameObject("room");
        r.transform().SetPosition({rx * room, 0, rz * room});
        Transform* t = &r.transform();
        Part(app, t, PrimitiveMesh::Plane, {room / 2, 0, room / 2}, {room, 0, room}, "Floor");
        // Walls with a door gap on every side, and furniture.
        for (int side = 0; side < 4; ++side)
          for (int k = 0; k < 4; ++k) {
            if (k == 1 || k == 2) continue;
            glm::vec3 at = side < 2 ? glm::vec3((k + 0.5f) * kCell, 1.5f, side == 0 ? 0 : room)
                                    : glm::vec3(side == 2 ? 0 : room, 1.5f, (k + 0.5f) * kCell);
            glm::vec3 size = side < 2 ? glm::vec3(kCell, 3, 0.3f) : glm::vec3(0.3f, 3, kCell);
            Part(app, t, PrimitiveMesh::Box, at, size, "Wall");
          }
        for (int f = 0; f < 10; ++f)
          Part(app, t, PrimitiveMesh::Box, {rnd.Range(1.0f, room - 1), 0.5f, rnd.Range(1.0f, room - 1)},
               {rnd.Range(0.4f, 1.5f), rnd.Range(0.4f, 2.0f), rnd.Range(0.4f, 1.5f)}, f % 2 ? "Wood" : "Metal");
        GameObject& lamp = Part(app, t, PrimitiveMesh::Sphere, {room / 2, 2.8f, room / 2}, glm::vec3(0.3f), "Lamp");
        lamp.AddComponent<Light>(Light::Type::Point, glm::vec3(1, 0.8f, 0.6f), 10.0f, 1.2f);
      }
    for (int i = 0; i < 6; ++i) Character(app, {8.0f + i * 3, 0, 8}, i == 0 ? "Ghost" : "Skin");
    for (int i = 0; i < 40; ++i)
      Character(app, {rnd.Range(0.0f, kRooms * room), 0, rnd.Range(0.0f, kRooms * room)}, "Rot");
    // The match camera behind the first player, looking down the maze.
    GameObject& cam = app.CreateGameObject("camera");
    cam.transform().SetPosition({8, 3, 4});
    cam.transform().SetEulerAngles({12, 40, 0});
    cam.AddComponent<Camera>(60.0f, 0.1f, 60.0f);
    renderers = app.FindObjectsOfType<MeshRenderer>().size();
  }
};

void BM_RenderFrameBuild(benchmark::State& state) {
  Match match;
  desktop::FrameData frame;
  for (auto _ : state) {
    match.builder->Build(match.app, 16.0f / 9.0f, frame);
    benchmark::DoNotOptimize(frame.opaque.data());
  }
  state.counters["renderers"] = static_cast<double>(match.renderers);
  state.counters["drawn"] = static_cast<double>(frame.opaque.size() + frame.transparent.size());
  state.counters["lights"] = static_cast<double>(frame.lights.size());
  state.counters["shadows"] = static_cast<double>(frame.shadows.size());
}
BENCHMARK(BM_RenderFrameBuild)->Unit(benchmark::kMillisecond);

// The match as the game builds it, on one client outside a room (the master of itself).
struct GameMatch {
  App app{AppConfig{.name = "bench-render", .seed = 2, .logLevel = LogLevel::Off}};
  std::unique_ptr<MaterialLibrary> materials;
  std::unique_ptr<desktop::FrameBuilder> builder;
  size_t renderers = 0;
  bool ok = false;

  GameMatch() {
    App::CurrentScope scope(app);
    app.SetFixedFrameTime(1.0f / 60);
    RegisterContent(app);
    auto lib = MaterialLibrary::Load(app.Resources());
    auto settings = desktop::RenderSettings::Load(app.Resources());
    if (!lib || !settings) return;
    materials = std::make_unique<MaterialLibrary>(std::move(*lib));
    builder = std::make_unique<desktop::FrameBuilder>(*materials, *settings);

    auto& surface = app.CreateGameObject("MazeRoot").AddComponent<NavMeshSurface>();
    auto& gen = app.CreateGameObject("MazeGenerator").AddComponent<Generator2D>();
    if (!gen.LoadConfig()) return;
    gen.hallwayTemplate = HallwayTemplateName;
    gen.SetMazeRoot(surface);
    gen.mazeSeed = 11;
    gen.MasterGenerate();
    if (!gen.IsMazeBuilt() || gen.Rooms().empty()) return;
    app.Instantiate(CameraRigTemplateName);

    // The players in the start room, the zombies in the rooms around the maze.
    auto centre = [](const Room& r) {
      return glm::vec3((r.bounds.x + r.bounds.width * 0.5f - 0.5f) * 4.0f, 0,
                       (r.bounds.y + r.bounds.height * 0.5f - 0.5f) * 4.0f);
    };
    const Room* start = &gen.Rooms().front();
    for (const Room& r : gen.Rooms())
      if (r.Type == RoomType::Start) start = &r;
    glm::vec3 at = centre(*start);
    for (int i = 0; i < 5; ++i)
      app.Instantiate(HumanTemplateName, at + glm::vec3(i - 2.0f, 0, -1.5f), Quat(1, 0, 0, 0));
    app.Instantiate(DovedozozTemplateName, at + glm::vec3(0, 0, 2), Quat(1, 0, 0, 0));
    Random rnd(9);
    for (int i = 0; i < 40; ++i) {
      const Room& r = gen.Rooms()[static_cast<size_t>(i) % gen.Rooms().size()];
      glm::vec3 z = centre(r) + glm::vec3(rnd.Range(-1.5f, 1.5f), 0, rnd.Range(-1.5f, 1.5f));
      app.Instantiate(ZombieTemplateName, z, Quat(1, 0, 0, 0));
    }
    // Everything started, the camera come to its character.
    for (int f = 0; f < 60; ++f) app.Tick();
    renderers = app.FindObjectsOfType<MeshRenderer>().size();
    ok = true;
  }
};

// At each quality level (0 low, 1 medium, 2 high): the shadow maps' caster
// lists and the characters' figures are part of the frame build.
void Render_ProductionMatchFrameBuild(benchmark::State& state) {
  GameMatch match;
  if (!match.ok) {
    state.SkipWithError("the match world could not be built");
    return;
  }
  match.builder->SetQuality(static_cast<RenderQuality>(state.range(0)));
  desktop::FrameData frame;
  for (auto _ : state) {
    match.builder->Build(match.app, 16.0f / 9.0f, frame);
    benchmark::DoNotOptimize(frame.opaque.data());
  }
  if (!frame.view.fromScene) state.SkipWithError("the frame was not seen through the rig's camera");
  state.counters["renderers"] = static_cast<double>(match.renderers);
  state.counters["drawn"] = static_cast<double>(frame.opaque.size() + frame.transparent.size());
  state.counters["culled"] = static_cast<double>(frame.culled);
  state.counters["lights"] = static_cast<double>(frame.lights.size());
  state.counters["shadows"] = static_cast<double>(frame.shadows.size());
  size_t casters = 0;
  for (const auto& s : frame.shadows) casters += s.casters.size();
  state.counters["shadowCasters"] = static_cast<double>(casters);
}
BENCHMARK(Render_ProductionMatchFrameBuild)
    ->ArgName("quality")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
