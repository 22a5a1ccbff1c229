/*
 * Fill does the setup: for each client it registers the part templates, sets up the player side
 * and runs BuildMatch, then every client creates its own character and hands it to its match
 * controller. After that a test steers with WalkTo and Tap, creates parts with SpawnPart, and
 * reads the outcome on a chosen client through Part, Heard or the references in clients. One index
 * means the same client in clients, in players.clients and in the helpers, and index 0 is the
 * master. PartName links the two halves of a delivery, since template i and socket i both take
 * their item name from it.
 */
#pragma once
// Three to six clients in one room over the loopback, each with the human
// character and the match rules of a match scene without a maze: the match
// controller, the roster, the task list, the lift with one socket per test
// part, its button and cabin. The characters are driven through the input layer.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "match/GameController.h"
#include "match/Lift.h"
#include "match/LiftControl.h"
#include "match/LiftSocket.h"
#include "match/LiftSocketsHolder.h"
#include "match/MatchEnd.h"
#include "match/PickableObject.h"
#include "match/PlayerCountTrigger.h"
#include "services/BeeperSound.h"
#include "services/SoundAction.h"
#include "session/MatchHud.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"
#include "session/TaskManager.h"
#include "tests/player/PlayerFixture.h"

namespace doz::test {

inline std::string PartName(int i) { return "Gear" + std::to_string(i); }

// Must run on a client before a part is created there, because SpawnPart asks for its template by
// name. With parts = 2 it registers GearLook, TestPart0 and TestPart1.
inline void RegisterTestParts(App& app, int parts) {
  app.Templates().Register("GearLook", [](App& a) -> GameObject& {
    GameObject& go = a.CreateGameObject("GearLook");
    go.AddComponent<MeshRenderer>(PrimitiveMesh::Cylinder, Vec3(0.3f), "Default");
    return go;
  });
  // The index is captured by value because the factory runs later, when the loop variable is gone.
  for (int i = 0; i < parts; ++i)
    app.Templates().Register("TestPart" + std::to_string(i), [i](App& a) -> GameObject& {
      App::BuildScope build(a);
      GameObject& go = a.CreateGameObject("TestPart" + std::to_string(i));
      go.SetTag("Item");
      // The view gives the part the id that SpawnPart returns and Part looks up on the other
      // clients.
      go.AddComponent<net::ReplicatedView>();
      auto& trigger = go.AddComponent<SphereCollider>();
      trigger.SetRadius(1.0f);
      trigger.SetIsTrigger(true);
      auto& part = go.AddComponent<PickableObject>();
      part.itemData.name = PartName(i);
      part.itemData.action = "take";
      // Must match the name registered for the look above; that object has no view or collider,
      // just a mesh.
      part.itemData.carryingObjectTemplate = "GearLook";
      GameObject& model = a.CreateGameObject("Model");
      model.transform().SetParent(&go.transform(), false);
      model.AddComponent<MeshRenderer>(PrimitiveMesh::Cylinder, Vec3(0.3f), "Default");
      return go;
    });
}

// Adds a new component on each call, so one object can hold several sounds, as the lift does with
// tick and beep.
inline SoundAction& Sound(GameObject& go, const char* clip) {
  auto& s = go.AddComponent<SoundAction>();
  s.SetClips({AudioClip::Make(clip, 0.1f)});
  return s;
}
// How often client `app` played `clip`.
inline size_t Heard(App& app, const std::string& clip) {
  // Counts over the whole list of played sounds, so a test interested in one step should compare
  // the counts before and after it.
  const auto& played = AudioSystem::Of(app).Played();
  return static_cast<size_t>(
      std::count_if(played.begin(), played.end(), [&](const auto& p) { return p.clip == clip; }));
}

// A scene object with the same view id on every client (same creation order).
inline net::ReplicatedView& SceneView(App& app, GameObject& go) {
  auto& view = go.AddComponent<net::ReplicatedView>();
  // The id comes from this client's own room service, so an extra or reordered call on one client
  // would shift the ids that follow and pair up the wrong objects.
  view.SetSceneViewId(net::RoomService::Of(app).NextSceneViewId());
  return view;
}

// BuildMatch initialises this by position, so a new or moved field means changing that initialiser
// too.
struct MatchClient {
  App* app;
  Ref<PlayerManager> roster;
  Ref<GameController> controller;
  Ref<Lift> lift;
  Ref<LiftControl> button;
  std::vector<Ref<LiftSocket>> sockets;
};

struct MatchRig {
  explicit MatchRig(rooms::ServerConfig server = {}) : players(std::move(server)) {}
  PlayerRig players;
  std::vector<MatchClient> clients;
  int parts = 1;

  // The lift cabin spans x in [10, 14], z in [-2, 2]; socket i stands at (8, 0, -4 - 4 i); the button at (12, 0, 3).
  void BuildMatch(App& app) {
    App::CurrentScope scope(app);
    App::BuildScope build(app);
    MatchClient c{&app, {}, {}, {}, {}, {}};
    app.CreateGameObject("NetworkManager").AddComponent<NetworkManager>();
    GameObject& rosterObject = app.CreateGameObject("PlayerManager");
    SceneView(app, rosterObject);
    c.roster = &rosterObject.AddComponent<PlayerManager>();
    c.controller = &app.CreateGameObject("GameController").AddComponent<GameController>();
    GameObject& taskObject = app.CreateGameObject("TaskManager");
    auto& tasks = taskObject.AddComponent<TaskManager>();
    // The same count drives the socket loop below, so task indices run from 0 to parts - 1.
    tasks.liftPartsCount = parts;
    tasks._taskCompleteSound = &Sound(taskObject, "task_complete");
    app.CreateGameObject("Sockets").AddComponent<LiftSocketsHolder>();
    app.CreateGameObject("MatchEnd").AddComponent<MatchEnd>();

    GameObject& liftObject = app.CreateGameObject("Lift");
    liftObject.transform().SetPosition(Vec3(12, 0, 0));
    SceneView(app, liftObject);
    auto& lift = liftObject.AddComponent<Lift>();
    GameObject& cabin = app.CreateGameObject("Cabin");
    cabin.transform().SetParent(&liftObject.transform(), false);
    auto& cabinVolume = cabin.AddComponent<BoxCollider>();
    cabinVolume.SetSize(Vec3(4, 3, 4));
    // Raised by half its height, so the volume runs from y = 0 to y = 3, with its floor at the
    // level the characters start on.
    cabinVolume.SetCenter(Vec3(0, 1.5f, 0));
    cabinVolume.SetIsTrigger(true);
    lift._counterTrigger = &cabin.AddComponent<PlayerCountTrigger>();
    auto& beeper = liftObject.AddComponent<BeeperSound>();
    beeper.SetSounds(&Sound(liftObject, "tick"), &Sound(liftObject, "beep"));
    lift._beeper = &beeper;
    lift._rb = &liftObject.transform();
    GameObject& buttonObject = app.CreateGameObject("LiftButton");
    buttonObject.transform().SetPosition(Vec3(12, 0, 3));
    SceneView(app, buttonObject);
    auto& buttonVolume = buttonObject.AddComponent<SphereCollider>();
    // Along x = 12 this reaches from z = 1.7 to 4.3, so it overlaps the last 0.3 of the cabin,
    // which ends at z = 2.
    buttonVolume.SetRadius(1.3f);
    buttonVolume.SetIsTrigger(true);
    auto& button = buttonObject.AddComponent<LiftControl>();
    // Lift and button point at each other, so both must exist before either link is set.
    button._lift = &lift;
    lift._liftControl = &button;
    c.lift = &lift;
    c.button = &button;
    for (int i = 0; i < parts; ++i) {
      GameObject& s = app.CreateGameObject("Socket" + std::to_string(i));
      // Sockets 0, 1 and 2 stand at z = -4, -8 and -12; with radius 1 their volumes stay 2 apart,
      // so no point lies in two of them.
      s.transform().SetPosition(Vec3(8, 0, -4.0f - 4.0f * i));
      SceneView(app, s);
      auto& volume = s.AddComponent<SphereCollider>();
      volume.SetRadius(1.0f);
      volume.SetIsTrigger(true);
      auto& socket = s.AddComponent<LiftSocket>();
      socket.requiredItemData.name = PartName(i);
      socket.taskIndex = i;
      c.sockets.emplace_back(&socket);
    }
    clients.push_back(c);
  }

  // Clients named `names`, the first the master; characters at x = 3 * index.
  void Fill(std::initializer_list<const char*> names, int partCount = 1) {
    // Set before the loop, since both the template registration and BuildMatch depend on it.
    parts = partCount;
    auto apps = players.net.FillRoom("match", names);
    for (App* a : apps) {
      RegisterTestParts(*a, parts);
      players.Setup(*a, {});
      BuildMatch(*a);
    }
    players.net.Tick(2);
    for (size_t i = 0; i < players.clients.size(); ++i) {
      App& a = *players.clients[i].app;
      // Each client creates its character in its own scope and through its own room service, so
      // the character belongs to that client.
      App::CurrentScope scope(a);
      GameObject* go = net::RoomService::Of(a).Instantiate(HumanTemplateName, Vec3(3.0f * i, 0, 0), Quat(1, 0, 0, 0));
      EXPECT_NE(go, nullptr);
      players.clients[i].own = go->GetComponent<PlayerController>();
      clients[i].controller->SetPlayer(*go);
    }
    {
      // Nobody plays the Dozivaduv unless a test says so.
      App::CurrentScope scope(*apps[0]);
      clients[0].roster->MasterSetDovedozoz(999);
    }
    // Gives the characters and the role choice some frames to reach the other clients before the
    // test begins.
    Tick(10);
  }
  void Tick(int frames = 1) { players.net.Tick(frames); }
  bool TickUntil(const std::function<bool()>& done, int frames = 300) { return players.net.TickUntil(done, frames); }
  Input& In(size_t i) { return players.In(i); }
  App& A(size_t i) { return *clients[i].app; }
  PlayerController& Own(size_t i) { return *players.clients[i].own; }
  PlayerController* CopyOf(size_t owner, size_t viewer) { return players.CopyOf(owner, viewer); }
  // Presses and releases a key over two frames on one client.
  void Tap(size_t i, KeyCode key) {
    // The tick between the two calls gives a frame in which the key is down; set and cleared
    // together, the press could go unseen. Both ticks advance the whole room, not just client i.
    In(i).SetKey(key, true);
    Tick();
    In(i).SetKey(key, false);
    Tick();
  }
  // Walks client i's character with the joystick until it is within `near` of `target` (x/z).
  bool WalkTo(size_t i, Vec3 target, float near = 0.3f, int frames = 400) {
    // Steers in a straight line from the current position each frame, with no way round obstacles.
    // It gives up after the given number of frames.
    for (int f = 0; f < frames; ++f) {
      Vec3 d = target - Own(i).Position();
      // Height is ignored, so a target above or below the character can still be reached.
      d.y = 0;
      if (glm::length(d) < near) {
        // The stick keeps its last value until set again, so it is centred before returning.
        In(i).Touch().SetJoystick(glm::vec2(0));
        Tick(2);
        return true;
      }
      // The distance check above keeps a zero vector from being normalised, which holds as long as
      // near is positive.
      glm::vec2 dir = glm::normalize(glm::vec2(d.x, d.z));
      // Full tilt from 1 unit away or more, then in proportion: at 0.5 units the stick is half
      // tilted, which limits overshoot. World x and z go straight in as the stick's x and y.
      In(i).Touch().SetJoystick(glm::vec2(dir.x, dir.y) * std::min(1.0f, glm::length(d)));
      Tick();
    }
    In(i).Touch().SetJoystick(glm::vec2(0));
    return false;
  }
  PickableObject* Part(size_t viewer, ViewId id) {
    auto* v = net::RoomService::Of(A(viewer)).FindView(id);
    // Null when this viewer has no view with that id, so the result needs a check before use.
    return v ? v->GetComponent<PickableObject>() : nullptr;
  }
  // The master creates lift part `index` as a room object at `at`.
  ViewId SpawnPart(int index, Vec3 at) {
    // The index must be below the part count given to Fill, or no such template is registered.
    App::CurrentScope scope(A(0));
    GameObject* go =
        net::RoomService::Of(A(0)).InstantiateRoomObject("TestPart" + std::to_string(index), at, Quat(1, 0, 0, 0));
    EXPECT_NE(go, nullptr);
    // Lets the creation travel to the other clients, so the returned id can be looked up there.
    Tick(3);
    return go ? go->GetComponent<net::ReplicatedView>()->Id() : kNoView;
  }
};

}  // namespace doz::test
