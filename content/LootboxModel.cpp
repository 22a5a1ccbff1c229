/*
 * Builds the lootbox stage and animates the chest on it. BuildLootboxView creates the objects,
 * puts the box and its LootboxMotion on one root, then hands the motion the chest, the hinge and
 * the glow light. From there triggers fired by the box set an open flag and a rattle timer. Update
 * turns those two values into the lid angle, and the glow follows from that angle.
 */
#include "content/LootboxModel.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "progression/Lootbox.h"

namespace doz {

// The box must already sit on this object when this runs, or no trigger reaches the motion; that
// is why the builder adds it first.
void LootboxMotion::Awake() {
  if (auto* box = GetComponent<Lootbox>())
    _trigger = box->TriggerFired.Subscribe([this](const std::string& t) { OnTrigger(t); });
}

void LootboxMotion::OnTrigger(const std::string& trigger) {
  // A second "Open" while open is ignored, so the rattle does not restart under a raised lid.
  if (trigger == "Open" && !_open) {
    _open = true;
    _shake = ShakeTime;
  } else if (trigger == "Close") {
    _open = false;
    // Cuts the rattle short when closing comes before the lid has moved, so the sway resumes at
    // once.
    _shake = 0;
  }
}

void LootboxMotion::Update() {
  float dt = app().Time().deltaTime();
  _time += dt;
  float sway = 0, jolt = 0;
  if (_shake > 0) {
    // Opening: a quick rattle, then the lid.
    _shake -= dt;
    // 60 radians a second is about 9.5 swings a second, against one in about 3.1 seconds for the
    // sway.
    jolt = 6.0f * std::sin(_time * 60.0f);
  } else if (!_open) {
    sway = 3.0f * std::sin(_time * 2.0f);
  }
  float want = _open && _shake <= 0 ? OpenAngle : 0.0f;
  float step = LidSpeed * dt;
  // Snapping within one step keeps the lid from trembling around its target. At 60 frames a second
  // a step is 6 degrees, so the full 115 take about 0.32 seconds.
  _lid = std::abs(want - _lid) <= step ? want : _lid + (want > _lid ? step : -step);
  if (Transform* c = chest.Get()) c->SetLocalRotation(Rotation::Euler(jolt * 0.3f, sway, jolt));
  if (Transform* l = lid.Get()) l->SetLocalRotation(Rotation::Euler(_lid, 0, 0));
  // Both angles are negative, so the ratio is positive: a lid at -57.5 gives 0.5 and an intensity
  // of 0.8.
  if (Light* g = glow.Get()) g->SetIntensity(std::clamp(_lid / OpenAngle, 0.0f, 1.0f) * 1.6f);
}

namespace {
GameObject& Part(App& app, Transform& parent, const char* name, PrimitiveMesh mesh, glm::vec3 size, glm::vec3 at,
                 const char* material) {
  GameObject& go = app.CreateGameObject(name);
  go.transform().SetParent(&parent, false);
  go.transform().SetLocalPosition(at);
  go.AddComponent<MeshRenderer>(mesh, size, material);
  return go;
}
}  // namespace

Lootbox& BuildLootboxView(App& app, GameObject& holder, glm::vec3 at) {
  Transform& h = holder.transform();
  h.SetPosition(at);
  Part(app, h, "Floor", PrimitiveMesh::Box, {6, 0.1f, 6}, {0, -0.05f, 0}, "Stage_Floor");
  Part(app, h, "Backdrop", PrimitiveMesh::Box, {10, 6, 0.1f}, {0, 3, -2.5f}, "Stage_Backdrop");

  GameObject& root = app.CreateGameObject("Lootbox");
  root.transform().SetParent(&h, false);
  auto& box = root.AddComponent<Lootbox>();
  auto& motion = root.AddComponent<LootboxMotion>();
  // The chest, its bands and its lock; the lid turns about its back edge.
  GameObject& chest =
      Part(app, root.transform(), "Chest", PrimitiveMesh::Box, {1.0f, 0.6f, 0.7f}, {0, 0.3f, 0}, "Wood");
  for (float x : {-0.38f, 0.38f})
    Part(app, chest.transform(), x < 0 ? "BandL" : "BandR", PrimitiveMesh::Box, {0.08f, 0.62f, 0.72f}, {x, 0, 0},
         "Metal");
  GameObject& hinge = app.CreateGameObject("Hinge");
  hinge.transform().SetParent(&chest.transform(), false);
  // Relative to the chest's centre this is its top back edge: half of 0.6 up, half of 0.7 back.
  // The lid's own offset then brings it forward over the chest.
  hinge.transform().SetLocalPosition({0, 0.3f, -0.35f});
  GameObject& lid =
      Part(app, hinge.transform(), "Lid", PrimitiveMesh::Box, {1.02f, 0.2f, 0.72f}, {0, 0.1f, 0.35f}, "Wood");
  Part(app, lid.transform(), "Lock", PrimitiveMesh::Box, {0.16f, 0.2f, 0.06f}, {0, -0.08f, 0.37f}, "Metal");
  GameObject& inside = app.CreateGameObject("Glow");
  inside.transform().SetParent(&chest.transform(), false);
  inside.transform().SetLocalPosition({0, 0.35f, 0});
  auto& glow = inside.AddComponent<Light>(Light::Type::Point, glm::vec3(1.0f, 0.85f, 0.45f), 3.0f, 0.0f);
  motion.chest = &chest.transform();
  // The hinge, not the lid's mesh: turning the mesh would spin it about its own centre.
  motion.lid = &hinge.transform();
  motion.glow = &glow;

  // Its own eye and lamps: the chest a little below the middle, above the texts.
  glm::vec3 eye(0, 1.5f, 3.0f), look(0, 0.75f, 0);
  GameObject& cam = app.CreateGameObject("LootboxCamera");
  cam.transform().SetParent(&h, false);
  cam.transform().SetLocalPosition(eye);
  cam.transform().SetLocalRotation(Rotation::LookRotation(glm::normalize(look - eye)));
  cam.AddComponent<Camera>(40.0f, 0.1f, 30.0f);
  GameObject& key = app.CreateGameObject("KeyLight");
  key.transform().SetParent(&h, false);
  key.transform().SetLocalPosition({2, 3, 3});
  key.AddComponent<Light>(Light::Type::Point, glm::vec3(1.0f, 0.92f, 0.8f), 10.0f, 1.3f);
  GameObject& rim = app.CreateGameObject("RimLight");
  rim.transform().SetParent(&h, false);
  rim.transform().SetLocalPosition({-2, 2, -1.5f});
  rim.AddComponent<Light>(Light::Type::Point, glm::vec3(0.6f, 0.5f, 0.9f), 8.0f, 0.8f);
  return box;
}

}  // namespace doz
