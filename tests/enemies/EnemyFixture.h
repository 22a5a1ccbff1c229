#pragma once
// Clients with the humans, the zombies and the monsters on a small flat test
// scene with a nav-mesh over the loopback, and recording stand-ins for the
// roster, the match rules and the in-match display.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/DovedozozTemplate.h"
#include "content/ZombieTemplate.h"
#include "dovedozoz/DovedozozPorts.h"
#include "enemies/EnemyPorts.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/PhysicsWorld.h"
#include "player/Prey.h"
#include "tests/player/PlayerFixture.h"

namespace doz::test {

// The humans of the scene, and whom the master credited.
struct RecordingRoster : IEnemyRoster {
  explicit RecordingRoster(App& app) : scene(app) {}
  ScenePreyRoster scene;
  std::vector<PlayerId> zombieKills, dovedozozHits;
  const std::vector<Prey*>& GetPreyList() override { return scene.GetPreyList(); }
  void OnMasterZombieKilled(PlayerId id) override { zombieKills.push_back(id); }
  void OnMasterDovedozozHit(PlayerId id) override { dovedozozHits.push_back(id); }
};

struct FakeDovedozozMatch : IDovedozozMatchRules {
  bool firstDoorOpen = true;
  int registered = 0;
  bool IsFirstDoorOpen() const override { return firstDoorOpen; }
  void SetDovedozoz(DovedozozController&) override { ++registered; }
};

struct FakeDovedozozDisplay : IDovedozozDisplay {
  std::vector<std::string> calls;
  float health = -1, armor = -1;
  bool ghostVision = false, aimLocked = false, castSlider = false, aimShown = false;
  glm::vec2 aim{0};
  void UpdateDovedozozHealth(float part) override { health = part; }
  void UpdateDovedozozArmor(float part) override { armor = part; }
  void ShowDovedozozHealthBar(bool show) override { calls.push_back(fmt::format("HealthBar:{}", show)); }
  void ShowButton(DovedozozButton b, bool show) override { calls.push_back(fmt::format("Button{}:{}", int(b), show)); }
  void SetButtonCooldown(DovedozozButton, float) override {}
  void SetHideDelayFill(float) override {}
  void ShowCastSlider(bool show) override { castSlider = show; }
  void SetCastProgress(float) override {}
  void UpdateAimAttackProgress(float) override {}
  void ShowAim(bool show) override { aimShown = show; }
  void SetAim(glm::vec2 position, bool locked) override {
    aim = position;
    aimLocked = locked;
  }
  void SetGhostVision(bool ghost) override { ghostVision = ghost; }
  glm::vec2 canvasSize{1920, 1080};
  glm::vec2 CanvasSize() const override { return canvasSize; }
};

// Every zombie's post is the one point the test gives.
struct FixedPost : IZombieSpawnPoints {
  Ref<Transform> post;
  Transform* GetZombieSpawnPoint(ViewId, int index) override { return index == 0 ? post.Get() : nullptr; }
};

struct EnemyClient {
  App* app = nullptr;
  RecordingRoster* roster = nullptr;
  FakeDovedozozMatch* dmatch = nullptr;
  FakeDovedozozDisplay* ddisplay = nullptr;
};

// Players in one room, each client with the test scene (floor, walls, nav-mesh) and every template.
struct EnemyRig {
  PlayerRig players;
  std::vector<EnemyClient> clients;

  void Join(std::initializer_list<const char*> names, const std::vector<WallSpec>& walls = {}) {
    auto apps = players.net.FillRoom("match", names);
    for (App* a : apps) Setup(*a, walls);
  }
  void Setup(App& app, const std::vector<WallSpec>& walls) {
    players.Setup(app, walls);
    RegisterDovedozozTemplates(app);
    RegisterZombieTemplates(app);
    auto roster = std::make_unique<RecordingRoster>(app);
    auto dmatch = std::make_unique<FakeDovedozozMatch>();
    auto ddisplay = std::make_unique<FakeDovedozozDisplay>();
    EnemyClient c{&app, roster.get(), dmatch.get(), ddisplay.get()};
    SetEnemyRoster(app, std::move(roster));
    DovedozozPorts::Of(app).match = std::move(dmatch);
    DovedozozPorts::Of(app).display = std::move(ddisplay);
    App::CurrentScope scope(app);
    // The scene's floor and walls become the nav-mesh surface's geometry.
    GameObject& root = app.CreateGameObject("Level");
    auto& surface = root.AddComponent<NavMeshSurface>();
    app.Find("Floor")->transform().SetParent(&root.transform(), true);
    // Room to run away in, around the small floor.
    GameObject& wide = app.CreateGameObject("WideFloor");
    wide.transform().SetParent(&root.transform(), false);
    wide.transform().SetPosition(Vec3(0, -0.55f, 0));
    wide.AddComponent<BoxCollider>().SetSize(Vec3(120, 1, 120));
    while (GameObject* wall = app.Find("Wall")) {
      wall->transform().SetParent(&root.transform(), true);
      wall->SetName("LevelWall");
    }
    EXPECT_TRUE(surface.BuildNavMesh());
    GameObject& post = app.CreateGameObject("Post");
    auto fixed = std::make_unique<FixedPost>();
    fixed->post = &post.transform();
    SetZombieSpawnPoints(app, std::move(fixed));
    clients.push_back(c);
  }
  App& A(size_t i) { return *clients[i].app; }
  void Tick(int frames = 1) { players.net.Tick(frames); }
  bool TickUntil(const std::function<bool()>& done, int frames) { return players.net.TickUntil(done, frames); }
  Input& In(size_t i) { return Input::Of(A(i)); }

  // The client's own human at a place, facing +z.
  PlayerController* Human(size_t i, Vec3 at) {
    App::CurrentScope scope(A(i));
    GameObject* go = net::RoomService::Of(A(i)).Instantiate(HumanTemplateName, at, Quat(1, 0, 0, 0));
    EXPECT_NE(go, nullptr);
    return go ? go->GetComponent<PlayerController>() : nullptr;
  }
  // A room object made by the master (client i), at its post when postAt is given.
  GameObject* Zombie(size_t i, Vec3 at, Quat rotation = Quat(1, 0, 0, 0)) {
    App::CurrentScope scope(A(i));
    auto& service = net::RoomService::Of(A(i));
    for (EnemyClient& c : clients)
      if (GameObject* post = c.app->Find("Post")) post->transform().SetPositionAndRotation(at, rotation);
    return service.InstantiateRoomObject(ZombieTemplateName, at, rotation, net::ToValues(service.Types(), 1, 0));
  }
  // The copy of a replicated object on another client.
  template <class T>
  T* On(size_t viewer, const Component& original) {
    auto* view = original.GetComponent<net::ReplicatedView>();
    auto* v = view ? net::RoomService::Of(A(viewer)).FindView(view->Id()) : nullptr;
    return v ? v->GetComponent<T>() : nullptr;
  }
};

}  // namespace doz::test
