// The desktop renderer's CPU half: building one frame's draw list (cameras,
// frustum culling, material lookup, ordering, the nearest lamps) for a
// production-size match: ~2,000 static maze pieces under their room objects,
// 6 players and 40 zombies of several parts each, and the rooms' lamps.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/MeshRenderer.h"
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
}
BENCHMARK(BM_RenderFrameBuild)->Unit(benchmark::kMillisecond);

}  // namespace
