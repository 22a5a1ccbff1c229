/*
 * Builds small still scenes out of primitive meshes and registers them by name with the App's
 * scene manager. Each builder opens a BuildScope, lays out its floor, walls and lamps through
 * Piece, adds its figures and ends with Eye, which places the camera and its flashlight. The human
 * gets a LoopRunner, which moves him each frame; the Dozivaduv gets no mover. Human and Eye work
 * from plain positions, so a new scene can be put together from the same helpers.
 */
#include "apps/dozivaduv/LookCheckScenes.h"

#include <cmath>

#include "content/CharacterLook.h"
#include "engine/App.h"
#include "engine/SceneManager.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace doz::app {
namespace {

// Runs its object around a loop (or along a line) at the run speed.
class LoopRunner : public Component {
 public:
  glm::vec3 center{0};
  float radius = 3, speed = 10;
  // When set, `center` and `radius` play no part: the object runs along +x from wherever it
  // stands.
  bool straight = false;
  void Update() override {
    float dt = app().Time().deltaTime();
    Transform& t = transform();
    if (straight) {
      t.SetPosition(t.position() + glm::vec3(speed * dt, 0, 0));
      t.SetRotation(Rotation::LookRotation(glm::vec3(1, 0, 0)));
      return;
    }
    // Distance over radius gives the turn in radians, so `radius` must not be zero. In the look
    // room, speed 10 on radius 2.5 makes 4 radians a second, a lap in about 1.6 seconds.
    _angle += speed * dt / radius;
    // The position is set outright from the angle, so the place the object was created at is lost
    // on the first update.
    glm::vec3 at = center + radius * glm::vec3(std::cos(_angle), 0, std::sin(_angle));
    // The direction of travel, at right angles to the radius: at angle 0 the object stands at +x
    // of the center and faces +z.
    glm::vec3 ahead(-std::sin(_angle), 0, std::cos(_angle));
    t.SetPosition(at);
    t.SetRotation(Rotation::LookRotation(ahead));
  }

 private:
  float _angle = 0;
};

// `at` is the middle of the piece in the parent's space, or in the world when `parent` is null. A
// floor 0.2 thick therefore sits at y -0.1 to have its top at 0, and a wall 3 high at y 1.5.
GameObject& Piece(App& app, Transform* parent, const char* name, PrimitiveMesh mesh, glm::vec3 size,
                  const char* material, glm::vec3 at) {
  GameObject& go = app.CreateGameObject(name);
  if (parent) go.transform().SetParent(parent, false);
  go.transform().SetLocalPosition(at);
  go.AddComponent<MeshRenderer>(mesh, size, material);
  return go;
}

// The player's eye with the flashlight on it, looking at `target`.
void Eye(App& app, glm::vec3 at, glm::vec3 target, Transform* parent = nullptr) {
  GameObject& cam = app.CreateGameObject("LookCamera");
  if (parent) cam.transform().SetParent(parent, false);
  cam.transform().SetLocalPosition(at);
  // Both `at` and `target` are in the parent's space, and they must differ, since a zero vector
  // cannot be normalized.
  cam.transform().SetLocalRotation(Rotation::LookRotation(glm::normalize(target - at)));
  cam.AddComponent<Camera>(60.0f, 0.1f, 120.0f);
  auto& torch = cam.AddComponent<Light>(Light::Type::Spot, glm::vec3(1), 18, 1.2f);
  torch.SetSpotAngle(60);
}

// A room of the maze's own materials: floor, four walls, furniture; lamps
// under the room as the maze places them (they fail by rule), or dead fixtures.
void Room(App& app, bool lit) {
  GameObject& room = app.CreateGameObject("StartRoom");
  Transform* r = &room.transform();
  Piece(app, r, "Floor", PrimitiveMesh::Box, {12, 0.2f, 12}, "Floor", {0, -0.1f, 0});
  Piece(app, r, "WallNorth", PrimitiveMesh::Box, {12, 3, 0.2f}, "Wall", {0, 1.5f, 6});
  Piece(app, r, "WallSouth", PrimitiveMesh::Box, {12, 3, 0.2f}, "Wall", {0, 1.5f, -6});
  Piece(app, r, "WallEast", PrimitiveMesh::Box, {0.2f, 3, 12}, "Wall", {6, 1.5f, 0});
  Piece(app, r, "WallWest", PrimitiveMesh::Box, {0.2f, 3, 12}, "Wall", {-6, 1.5f, 0});
  Piece(app, r, "Crate", PrimitiveMesh::Box, {1, 1, 1}, "Wood", {-3.5f, 0.5f, 3.5f});
  Piece(app, r, "Crate2", PrimitiveMesh::Box, {0.7f, 0.7f, 0.7f}, "Wood", {-3.2f, 1.35f, 3.6f});
  Piece(app, r, "Shelf", PrimitiveMesh::Box, {2.5f, 1.8f, 0.5f}, "Metal", {3, 0.9f, 5.5f});
  Piece(app, r, "Barrel", PrimitiveMesh::Cylinder, {0.8f, 1.2f, 0.8f}, "Metal", {4.2f, 0.6f, 1});
  for (glm::vec3 at : {glm::vec3(-2.5f, 2.9f, 2), glm::vec3(2.5f, 2.9f, -1)}) {
    // Lit and dark rooms share the fixtures' places and sizes; a dark one takes another material
    // and gets no Light.
    GameObject& lamp = Piece(app, r, "Lamp", PrimitiveMesh::Box, {0.5f, 0.08f, 0.5f}, lit ? "Lamp" : "LiftSocket", at);
    if (lit) lamp.AddComponent<Light>(Light::Type::Point, glm::vec3(1.0f, 0.86f, 0.66f), 9, 1.2f);
  }
}

// A human dressed from the catalogue, posed by the renderer from its Animator.
GameObject& Human(App& app, glm::vec3 at) {
  GameObject& root = app.CreateGameObject("LookHuman");
  root.transform().SetPosition(at);
  root.AddComponent<Animator>();
  auto data = CharacterLookData::FromCatalogue(app, nullptr);
  if (!data) {
    // A catalogue that cannot be read costs the body, not the scene: the bare root goes back to
    // the caller, who can still hang the runner and the camera on it.
    app.Log().Error("Look check: {}", data.Error());
    return root;
  }
  CharacterLook look = BuildCharacterLook(app, root.transform(), *data);
  // The default clothes, as a new profile wears them.
  for (const char* id : {"hair01_01", "trshirt01", "pants01", "boots01"})
    if (Transform* t = look.model->transform().Find(id)) t->gameObject().SetActive(true);
  look.backHolder->SetActive(false);  // the weapon is in the hand
  // With the clothes on, these parts of the bare body go off. A part or garment the model lacks is
  // passed over without a message.
  for (const char* bare : {"Torso", "Pelvis", "Legs", "Foot"})
    if (Transform* t = look.model->transform().Find(std::string("Body/") + bare)) t->gameObject().SetActive(false);
  return root;
}

// The Dozivaduv: body, the neck, the head up and ahead on the stretched spring.
void Monster(App& app, glm::vec3 at, float yaw) {
  GameObject& root = app.CreateGameObject("LookDozivaduv");
  root.transform().SetPosition(at);
  root.transform().SetRotation(Rotation::AngleAxis(yaw, glm::vec3(0, 1, 0)));
  root.AddComponent<Animator>();
  Transform* r = &root.transform();
  GameObject& model = app.CreateGameObject("Model");
  model.transform().SetParent(r, false);
  // The capsule is 1.87 high and its middle is at half that, so it stands on the floor and its top
  // meets the neck at `neckY`. Change these numbers together.
  Piece(app, &model.transform(), "Body", PrimitiveMesh::Capsule, {0.9f, 1.87f, 0.9f}, "Dovedozoz_Body", {0, 0.935f, 0});
  const float neckY = 1.87f;
  GameObject& neck = app.CreateGameObject("Neck");
  neck.transform().SetParent(r, false);
  neck.transform().SetLocalPosition({0, neckY, 0});
  glm::vec3 head(0.2f, neckY + 1.1f, 0.6f);
  // The head hangs on the root, not on the neck, so `head` and the spring's ends below are in one
  // space. The jaw is a child of the head and goes with it.
  GameObject& headRoot = Piece(app, r, "HeadRoot", PrimitiveMesh::Sphere, glm::vec3(0.6f), "Dovedozoz_Head", head);
  Piece(app, &headRoot.transform(), "JawTop", PrimitiveMesh::Box, {0.48f, 0.06f, 0.3f}, "Dovedozoz_Jaw",
        {0, -0.08f, 0.2f});
  // The spring from the neck to the head, as the head controller stretches it.
  glm::vec3 from(0, neckY, 0), d = head - from;
  // The cylinder stands along y, so its height is the distance from neck to head and its middle is
  // halfway between them. Here d is (0.2, 1.1, 0.6), about 1.27 long, and the middle lies at (0.1,
  // 2.42, 0.3).
  GameObject& spring = Piece(app, r, "Spring", PrimitiveMesh::Cylinder, {0.26f, glm::length(d), 0.26f},
                             "Dovedozoz_Spring", (from + head) * 0.5f);
  spring.transform().SetLocalRotation(Rotation::FromToRotation(glm::vec3(0, 1, 0), glm::normalize(d)));
}

void BuildLookRoom(App& app, bool lit) {
  App::BuildScope build(app);
  Room(app, lit);
  GameObject& h = Human(app, {0, 0, 0});
  auto& runner = h.AddComponent<LoopRunner>();
  // The loop covers x -2.5 to 2.5 and z -2 to 3, which keeps the runner clear of the furniture and
  // of the Dozivaduv.
  runner.center = {0, 0, 0.5f};
  runner.radius = 2.5f;
  Monster(app, {2.8f, 0, 3.4f}, 200);
  Eye(app, {-1.5f, 2.3f, -5.2f}, {0.6f, 0.9f, 2.2f});
}

void BuildLookHallway(App& app) {
  App::BuildScope build(app);
  GameObject& hall = app.CreateGameObject("Hallway");
  Transform* r = &hall.transform();
  // Twelve pieces, each 4 long, join without gaps from z -2 to 46. The walls' outer faces are
  // flush with the floor's edges at x -2 and 2.
  for (int i = 0; i < 12; ++i) {
    float z = 4.0f * static_cast<float>(i);
    Piece(app, r, "Floor", PrimitiveMesh::Box, {4, 0.2f, 4}, "HallwayFloor", {0, -0.1f, z});
    Piece(app, r, "WestWall", PrimitiveMesh::Box, {0.2f, 3, 4}, "HallwayWall", {-1.9f, 1.5f, z});
    Piece(app, r, "EastWall", PrimitiveMesh::Box, {0.2f, 3, 4}, "HallwayWall", {1.9f, 1.5f, z});
    // Every third piece has a lamp, starting with the second: z 4, 16, 28 and 40.
    if (i % 3 == 1) {
      GameObject& lamp = Piece(app, r, "Lamp", PrimitiveMesh::Box, {0.4f, 0.06f, 0.4f}, "Lamp", {0, 2.9f, z});
      lamp.AddComponent<Light>(Light::Type::Point, glm::vec3(1.0f, 0.86f, 0.66f), 7, 1.0f);
    }
  }
  Eye(app, {0.3f, 1.7f, -1.5f}, {0, 1.3f, 20});
}

void BuildLookWalk(App& app) {
  App::BuildScope build(app);
  // The ground reaches from x -200 to 200. Starting at -150 with speed 10, the runner has 350
  // units ahead, about 35 seconds, before he passes its edge.
  Piece(app, nullptr, "Ground", PrimitiveMesh::Box, {400, 0.2f, 40}, "Default", {0, -0.1f, 0});
  GameObject& sun = app.CreateGameObject("Sun");
  sun.transform().SetRotation(Rotation::LookRotation(glm::normalize(glm::vec3(0.3f, -1, 0.5f))));
  sun.AddComponent<Light>(Light::Type::Directional, glm::vec3(1), 0, 1.0f);
  GameObject& h = Human(app, {-150, 0, 0});
  h.AddComponent<LoopRunner>().straight = true;
  // Beside him, level with his hips, as he runs: only his limbs move in the picture.
  GameObject& holder = app.CreateGameObject("Follow");
  // As a child of the human the holder takes on his position and turn, so the camera keeps its
  // place at his side without code of its own.
  holder.transform().SetParent(&h.transform(), false);
  Eye(app, {-4.2f, 1.1f, 0}, {0, 0.9f, 0}, &holder.transform());
}

}  // namespace

// Registering stores the builders; the objects are made when a scene is loaded. The --list-scenes
// option in main.cpp prints from its own list of names, so a scene added here must be added there
// to be listed.
void RegisterLookCheckScenes(App& app) {
  app.Scenes().Register("LookRoom", [](App& a, Scene&) { BuildLookRoom(a, true); });
  app.Scenes().Register("LookDark", [](App& a, Scene&) { BuildLookRoom(a, false); });
  app.Scenes().Register("LookHallway", [](App& a, Scene&) { BuildLookHallway(a); });
  app.Scenes().Register("LookWalk", [](App& a, Scene&) { BuildLookWalk(a); });
}

}  // namespace doz::app
