#pragma once
// Clients of a match in one process over the loopback: the real content (menu
// and maze scenes, room and hallway templates) plus small fixtures for what
// later parts of the game bring (the characters, the key, the first-aid kit,
// zombies, lift parts and the lift that places them).
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/Content.h"
#include "content/WorldConventions.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/net/TransformStream.h"
#include "engine/physics/CapsuleCollider.h"
#include "match/MatchStart.h"
#include "maze/Generator2D.h"
#include "maze/LiftParts.h"
#include "maze/Pass.h"
#include "maze/RespawnCage.h"
#include "maze/RoomInteriorSet.h"
#include "maze/RoomObject.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"
#include "session/SessionInterfaces.h"
#include "tests/rooms/NetFixture.h"

namespace doz::test {

struct FixtureProfile : IPlayerProfileAccess {
  int32_t chance;
  std::string name;
  FixtureProfile(int32_t c, std::string n) : chance(c), name(std::move(n)) {}
  int32_t DovedozozChance(App&) const override { return chance; }
  std::string PlayerName(App&) const override { return name; }
};

// Moves its character with the joystick axes, walls or not, on its owner's client.
class AxisWalker : public Component {
 public:
  float speed = 6.0f;
  void Update() override {
    auto* view = GetComponent<net::ReplicatedView>();
    if (view && !view->IsMine()) return;
    Input& input = Input::Of(app());
    glm::vec3 move(input.GetAxis("Horizontal"), 0, input.GetAxis("Vertical"));
    transform().Translate(move * speed * app().Time().deltaTime());
  }
};

// Lift part i is "LiftPart_i"; each goes into its room, whose traps are armed.
class FixtureLift : public Component, public ILiftParts {
 public:
  void Awake() override { LiftParts::Register(app(), *this); }
  std::string GetLiftPartTemplate(int32_t index) const override {
    return index >= 0 && index < 3 ? "LiftPart_" + std::to_string(index) : std::string();
  }
  void MasterPlaceLiftParts(const std::vector<RoomObject*>& rooms) override {
    for (size_t i = 0; i < rooms.size(); ++i) {
      rooms[i]->MasterSpawnLiftPart(static_cast<int32_t>(i));
      rooms[i]->MasterEnableTraps();
    }
  }
};

// With `characters` false the content's own human and Dozivaduv stay; the
// zombie stays a still fixture either way, and the rest only where the content
// has none of its own.
inline void RegisterFixtures(App& app, bool characters = true) {
  auto character = [](const char* name, const char* tag) {
    return [name, tag](App& a) -> GameObject& {
      GameObject& go = a.CreateGameObject(name);
      go.SetTag(tag);
      go.SetLayer(tag == std::string("Player") ? world::PlayerLayer : world::HunterLayer);
      go.AddComponent<net::ReplicatedView>();
      go.AddComponent<net::TransformStream>();
      auto& body = go.AddComponent<CapsuleCollider>();
      body.SetRadius(0.4f);
      body.SetHeight(1.8f);
      body.SetCenter({0, 0.9f, 0});
      go.AddComponent<AxisWalker>();
      return go;
    };
  };
  if (characters) {
    app.Templates().Register("Player", character("Player", "Player"), PlayerManager::PlayerSpawnRule());
    app.Templates().Register("Dovedozoz", character("Dovedozoz", "Hunter"),
                             PlayerManager::DovedozozSpawnRule("Dovedozoz"));
  }
  for (std::string name : {"Zombie", "boost_Key", "boost_FirstAidKit", "LiftPart_0", "LiftPart_1", "LiftPart_2"}) {
    if (!characters && name != "Zombie" && app.Templates().Has(name)) continue;
    app.Templates().Register(name, [name](App& a) -> GameObject& {
      GameObject& go = a.CreateGameObject(name);
      go.AddComponent<net::ReplicatedView>();
      return go;
    });
  }
}

// What one client built, in a form every client can be compared on.
struct MazeSnapshot {
  std::vector<int32_t> cells;
  std::vector<std::string> rooms;  // one line per room: place, type, view, links, furnishing, doors, traps, cages
  size_t hallwayPieces = 0;
  int navPolygons = 0;
  bool operator==(const MazeSnapshot&) const = default;
};

inline std::string LogOf(App& app) {
  std::string out;
  for (const auto& line : app.Log().Captured()) out += line.text + "\n";
  return out;
}

inline MazeSnapshot Snapshot(App& app) {
  App::CurrentScope scope(app);
  MazeSnapshot s;
  Generator2D* g = Generator2D::Instance();
  if (!g) return s;
  for (CellType c : g->Layout().Grid().data) s.cells.push_back(static_cast<int32_t>(c));
  for (const Room& room : g->Rooms()) {
    RoomObject* o = room.RoomObj.Get();
    std::string line =
        fmt::format("{},{} {}x{} type {} lift {} view {} links", room.bounds.x, room.bounds.y, room.bounds.width,
                    room.bounds.height, static_cast<int>(room.Type), room.IsLiftPart, o ? o->ViewId() : 0);
    for (const Room* l : room.LinkedRooms) line += fmt::format(" {}", l->RoomObj ? l->RoomObj->ViewId() : 0);
    if (o) {
      line += fmt::format(" set {} doors", o->ActiveSetIndex());
      for (Pass* p : o->Passes())
        line += fmt::format(" {}{}{}", p->IsUsed ? 'U' : '-', p->DoorObject()->activeSelf() ? 'd' : '.',
                            p->WallObject() && p->WallObject()->activeSelf() ? 'w' : '.');
      line += fmt::format(" count {} traps", o->PassCount);
      for (GameObject* t : o->ActiveSet()->Traps()) line += t->activeSelf() ? "1" : "0";
      line += fmt::format(" respawn {}", o->IsRespawn);
    }
    s.rooms.push_back(line);
  }
  s.hallwayPieces = g->GetHallways().size();
  s.navPolygons = NavMeshWorld::Of(app).PolygonCount();
  return s;
}

struct MatchRig {
  LoopbackRig rig;
  std::vector<Subscription> hooks;
  // The content's own human character and Dozivaduv instead of the walking capsules.
  bool productionCharacters = false;

  App& AddClient(const std::string& name, int32_t chance = 0) {
    App& app = rig.Add(name);
    RegisterContent(app);
    RegisterFixtures(app, !productionCharacters);
    SetPlayerProfileAccess(app, std::make_unique<FixtureProfile>(chance, name));
    // The lift comes with the match scene.
    hooks.push_back(app.Scenes().sceneLoaded.Subscribe([&app](Scene& scene) {
      if (scene.name() == "Maze") app.CreateGameObject("Lift").AddComponent<FixtureLift>();
    }));
    app.Scenes().LoadScene("Menu");
    app.Tick();
    return app;
  }
  static NetworkManager& NM(App& app) { return *app.GetInstance<NetworkManager>(); }
  static Generator2D* Gen(App& app) { return app.GetInstance<Generator2D>(); }
  static MatchStart* Start(App& app) { return app.GetInstance<MatchStart>(); }
  bool Lobby(App& app) {
    NM(app).ConnectToService();
    return rig.TickUntil([&] { return LoopbackRig::C(app).InLobby(); });
  }
  // `count` clients in one private room, the first its master; chances[i] is client i's Dozivaduv chance.
  std::vector<App*> Room(std::vector<int32_t> chances) {
    std::vector<App*> out;
    for (size_t i = 0; i < chances.size(); ++i) {
      App& app = AddClient(fmt::format("p{}", i + 1), chances[i]);
      EXPECT_TRUE(Lobby(app));
      if (i == 0)
        NM(app).CreatePrivateRoom("MATCHKEY");
      else
        NM(app).JoinPrivateRoom("MATCHKEY");
      EXPECT_TRUE(rig.TickUntil([&] { return NM(app).InRoom(); }));
      out.push_back(&app);
    }
    rig.Tick(2);
    return out;
  }
  bool AllBuilt(const std::vector<App*>& apps, int frames = 300) {
    return rig.TickUntil(
        [&] { return std::all_of(apps.begin(), apps.end(), [](App* a) { return Gen(*a) && Gen(*a)->IsMazeBuilt(); }); },
        frames);
  }
  // Ticks only the given clients.
  static void TickOnly(const std::vector<App*>& apps, int frames = 1) {
    for (int f = 0; f < frames; ++f)
      for (App* a : apps) a->Tick();
  }
};

}  // namespace doz::test
