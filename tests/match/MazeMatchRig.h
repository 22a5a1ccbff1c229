#pragma once
// Whole matches in a real built maze over the loopback: every client runs the
// real content (the rooms with their doors, cages and traps, the human
// character, the Dozivaduv, the keys and kits, the lift and its parts, the
// match scene's rules). The scripted humans do not fight, so the zombies stay
// away unless a test asks for them (the enemies' own scenarios hunt humans).
//
// The humans are driven through the input layer: a walker plans a path over a
// half-metre grid of the maze (free of solid geometry, around armed traps,
// through closed doors), steers the joystick along it and presses the action
// key at every closed door on the way.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/Content.h"
#include "content/WorldConventions.h"
#include "enemies/ZombieManager.h"
#include "engine/input/Input.h"
#include "engine/net/TransformStream.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "match/Door.h"
#include "match/GameController.h"
#include "match/Lift.h"
#include "match/LiftControl.h"
#include "match/LiftSocket.h"
#include "match/LiftSocketsHolder.h"
#include "match/MatchEnd.h"
#include "match/PickableObject.h"
#include "maze/Generator2D.h"
#include "maze/HitTrigger.h"
#include "maze/RespawnCage.h"
#include "maze/RoomInteriorSet.h"
#include "maze/RoomObject.h"
#include "maze/SlowingTrigger.h"
#include "maze/SpikesHitCollider.h"
#include "maze/TrapFreezer.h"
#include "player/Health.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerController.h"
#include "session/MatchHud.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"
#include "session/SessionInterfaces.h"
#include "tests/rooms/NetFixture.h"

namespace doz::test {

struct RigProfile : IPlayerProfileAccess {
  int32_t chance;
  std::string name;
  RigProfile(int32_t c, std::string n) : chance(c), name(std::move(n)) {}
  int32_t DovedozozChance(App&) const override { return chance; }
  std::string PlayerName(App&) const override { return name; }
};

// Where the content has no Dozivaduv, its body as the match rules see it: a "Hunter" capsule with a view.
inline void RegisterDozivaduvStandIn(App& app) {
  if (app.Templates().Has("Dovedozoz")) return;
  app.Templates().Register(
      "Dovedozoz",
      [](App& a) -> GameObject& {
        GameObject& go = a.CreateGameObject("Dovedozoz");
        go.SetTag(world::HunterTag);
        go.SetLayer(world::HunterLayer);
        go.AddComponent<net::ReplicatedView>();
        go.AddComponent<net::TransformStream>();
        auto& body = go.AddComponent<CapsuleCollider>();
        body.SetRadius(0.5f);
        body.SetHeight(2.2f);
        body.SetCenter({0, 1.1f, 0});
        return go;
      },
      PlayerManager::DovedozozSpawnRule("Dovedozoz"));
}

// A path over the maze for one character, planned on its own client.
class MazeWalker {
 public:
  static constexpr float Step = 0.5f;

  explicit MazeWalker(App& app) : _app(app) {}

  // Plans from `from` to within `near` of `to`; false when there is no way.
  bool Plan(Vec3 from, Vec3 to, float near) {
    _path.clear();
    CollectHazards();
    for (bool strict : {true, false}) {
      _strict = strict;
      _free.clear();
      if (Search(from, to, near)) return true;
    }
    return false;
  }
  const std::vector<Vec3>& Path() const { return _path; }
  // The next point to steer to from `at`, dropping the ones already reached; false at the end.
  bool Next(Vec3 at, Vec3& point) {
    while (!_path.empty() && Flat(_path.front() - at) < 0.35f && _path.size() > 1) _path.erase(_path.begin());
    if (_path.empty()) return false;
    point = _path.front();
    return true;
  }

 private:
  struct Hazard {
    Vec3 at;
    float radius;
    bool lethal;
  };
  using Node = std::pair<int, int>;
  struct NodeHash {
    size_t operator()(const Node& n) const {
      return std::hash<int64_t>()((int64_t(n.first) << 32) ^ uint32_t(n.second));
    }
  };

  static float Flat(Vec3 d) { return std::sqrt(d.x * d.x + d.z * d.z); }
  static Vec3 World(Node n) { return {n.first * Step, 0, n.second * Step}; }
  static Node NodeOf(Vec3 p) { return {int(std::lround(p.x / Step)), int(std::lround(p.z / Step))}; }

  void CollectHazards() {
    _hazards.clear();
    App::CurrentScope scope(_app);
    Generator2D* g = Generator2D::Instance();
    if (!g) return;
    for (RoomObject* room : g->GetRoomObjects()) {
      RoomInteriorSet* set = room->ActiveSet();
      if (!set) continue;
      for (GameObject* trap : set->Traps()) {
        if (!trap->activeInHierarchy()) continue;
        Vec3 at = trap->transform().position();
        if (trap->GetComponent<HitTrigger>()) _hazards.push_back({at, 2.3f, true});
        if (trap->GetComponent<SpikesHitCollider>()) _hazards.push_back({at, 1.2f, true});
        if (trap->GetComponent<TrapFreezer>()) _hazards.push_back({at, 1.3f, false});
        if (trap->GetComponentInChildren<SlowingTrigger>()) _hazards.push_back({at, 1.7f, false});
      }
    }
  }

 public:
  // What the planner sees at a point (for a failure message).
  std::string Explain(Vec3 p) {
    std::string out;
    Generator2D* g = _app.GetInstance<Generator2D>();
    Int2 cell{int(std::lround(p.x / world::CellSize)), int(std::lround(p.z / world::CellSize))};
    out += fmt::format("cell {},{} type {}:", cell.x, cell.y, g ? int(g->GetCellType(cell)) : -1);
    auto& physics = PhysicsWorld::Of(_app);
    for (Collider* c : physics.OverlapSphere(p + Vec3(0, 0.9f, 0), 0.45f, 1u << world::EnvironmentLayer,
                                             QueryTriggerInteraction::Ignore))
      out += " " + c->gameObject().name() +
             (c->transform().parent() ? "<" + c->transform().parent()->gameObject().name() : "");
    return out;
  }

 private:
  bool Free(Node n) {
    auto it = _free.find(n);
    if (it != _free.end()) return it->second;
    bool free = Check(n);
    _free.emplace(n, free);
    return free;
  }
  bool Check(Node n) {
    Vec3 p = World(n);
    Generator2D* g = _app.GetInstance<Generator2D>();
    Int2 cell{int(std::lround(p.x / world::CellSize)), int(std::lround(p.z / world::CellSize))};
    if (!g || g->GetCellType(cell) == CellType::None) return false;
    for (const Hazard& h : _hazards)
      if ((_strict || h.lethal) && Flat(h.at - p) < h.radius) return false;
    auto& physics = PhysicsWorld::Of(_app);
    uint32_t solid = 1u << world::EnvironmentLayer;
    for (Collider* c : physics.OverlapSphere(p + Vec3(0, 0.9f, 0), 0.45f, solid, QueryTriggerInteraction::Ignore)) {
      // A closed door is opened on the way; an open one stands where it swung.
      Door* door = c->gameObject().GetComponentInParent<Door>();
      if (door && !door->isOpen) continue;
      return false;
    }
    return true;
  }

  bool Search(Vec3 from, Vec3 to, float near) {
    Node start = NodeOf(from);
    if (!Free(start)) {
      bool found = false;
      for (int r = 1; r <= 2 && !found; ++r)
        for (int dx = -r; dx <= r && !found; ++dx)
          for (int dz = -r; dz <= r && !found; ++dz)
            if (Free({start.first + dx, start.second + dz}))
              start = {start.first + dx, start.second + dz}, found = true;
    }
    using Entry = std::pair<float, Node>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    std::unordered_map<Node, float, NodeHash> cost;
    std::unordered_map<Node, Node, NodeHash> came;
    cost[start] = 0;
    open.push({Flat(World(start) - to), start});
    int expanded = 0;
    while (!open.empty() && expanded < 400000) {
      Node n = open.top().second;
      open.pop();
      ++expanded;
      if (Flat(World(n) - to) <= near) {
        for (Node at = n; at != start; at = came[at]) _path.push_back(World(at));
        std::reverse(_path.begin(), _path.end());
        _path.push_back(Vec3(to.x, 0, to.z));
        return true;
      }
      float base = cost[n];
      for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz) {
          if (!dx && !dz) continue;
          Node m{n.first + dx, n.second + dz};
          if (!Free(m)) continue;
          if (dx && dz && (!Free({n.first + dx, n.second}) || !Free({n.first, n.second + dz}))) continue;
          float c = base + ((dx && dz) ? 1.4142f : 1.0f) * Step;
          auto it = cost.find(m);
          if (it != cost.end() && it->second <= c) continue;
          cost[m] = c;
          came[m] = n;
          open.push({c + Flat(World(m) - to), m});
        }
    }
    return false;
  }

  App& _app;
  std::vector<Hazard> _hazards;
  std::unordered_map<Node, bool, NodeHash> _free;
  bool _strict = true;
  std::vector<Vec3> _path;
};

struct MazeMatchRig {
  LoopbackRig rig;
  std::vector<App*> apps;
  bool zombies = false;

  App& AddClient(const std::string& name, int32_t chance) {
    App& app = rig.Add(name);
    RegisterContent(app);
    RegisterDozivaduvStandIn(app);
    SetPlayerProfileAccess(app, std::make_unique<RigProfile>(chance, name));
    app.Scenes().LoadScene("Menu");
    app.Tick();
    return app;
  }
  static NetworkManager& NM(App& app) { return *app.GetInstance<NetworkManager>(); }
  static Generator2D* Gen(App& app) { return app.GetInstance<Generator2D>(); }

  // Clients in one private room, the first its master; chances[i] is client i's Dozivaduv chance.
  void Room(std::vector<int32_t> chances) {
    for (size_t i = 0; i < chances.size(); ++i) {
      App& app = AddClient(fmt::format("p{}", i + 1), chances[i]);
      NM(app).ConnectToService();
      ASSERT_TRUE(rig.TickUntil([&] { return LoopbackRig::C(app).InLobby(); }));
      if (i == 0)
        NM(app).CreatePrivateRoom("ESCAPEKEY");
      else
        NM(app).JoinPrivateRoom("ESCAPEKEY");
      ASSERT_TRUE(rig.TickUntil([&] { return NM(app).InRoom(); }));
      apps.push_back(&app);
    }
    rig.Tick(2);
  }
  // The master starts the match with a fixed maze; true once every client built it and has its character.
  bool Start(uint64_t seed) {
    NM(*apps[0]).MasterStartGame();
    if (!rig.TickUntil([&] { return Gen(*apps[0]) != nullptr; }, 50)) return false;
    Gen(*apps[0])->mazeSeed = seed;
    if (!zombies)
      for (App* a : apps)
        if (ZombieManager* z = a->GetInstance<ZombieManager>()) {
          ZombieSpawnSettings none = z->Settings();
          none.zombieSpawnChance = 0;
          z->Configure(none);
        }
    bool started = rig.TickUntil(
        [&] {
          return std::all_of(apps.begin(), apps.end(), [](App* a) {
            GameController* gc = a->GetInstance<GameController>();
            return Gen(*a) && Gen(*a)->IsMazeBuilt() && gc && (gc->playerController || gc->_dovedozoz);
          });
        },
        400);
    // The start cages' doors swing open.
    rig.Tick(40);
    return started;
  }
  void Tick(int frames = 1) { rig.Tick(frames); }
  bool TickUntil(const std::function<bool()>& done, int frames = 300) { return rig.TickUntil(done, frames); }

  App& A(size_t i) { return *apps[i]; }
  Input& In(size_t i) { return Input::Of(A(i)); }
  GameController& GC(size_t i) { return *A(i).GetInstance<GameController>(); }
  PlayerManager& Roster(size_t i) { return *A(i).GetInstance<PlayerManager>(); }
  Lift& LiftOf(size_t i) { return *A(i).GetInstance<Lift>(); }
  PlayerController* Own(size_t i) { return GC(i).playerController.Get(); }
  PlayerId IdOf(size_t i) { return net::RoomService::Of(A(i)).LocalPlayerId(); }
  bool IsHuman(size_t i) { return Own(i) != nullptr; }
  std::vector<size_t> Humans() {
    std::vector<size_t> out;
    for (size_t i = 0; i < apps.size(); ++i)
      if (IsHuman(i)) out.push_back(i);
    return out;
  }
  // The client's copy of the character of player `id`.
  PlayerController* CharacterOf(size_t viewer, PlayerId id) {
    return dynamic_cast<PlayerController*>(NM(A(viewer)).GetPlayerTag(id));
  }
  LiftSocket* SocketFor(size_t viewer, const std::string& item) {
    for (auto& s : A(viewer).GetInstance<LiftSocketsHolder>()->Sockets())
      if (s && s->requiredItemData.name == item) return s.Get();
    return nullptr;
  }

  // One walk per listed client at once: each steers along its planned path
  // until within `near` of its goal. Closed doors on the way are opened with
  // the action key. False (with the reason) when a goal is not reached.
  struct Goal {
    size_t client;
    Vec3 target;
    float near = 0.5f;
    // Presses the action key at every closed door on the way.
    bool openDoors = true;
  };
  ::testing::AssertionResult WalkAll(const std::vector<Goal>& goals, int frames = 3000) {
    struct Walk {
      Goal goal;
      std::unique_ptr<MazeWalker> walker;
      bool done = false, pressing = false;
      Vec3 last{0};
      int still = 0, sidestep = 0;
    };
    std::vector<Walk> walks;
    for (const Goal& g : goals) {
      Walk w{g, std::make_unique<MazeWalker>(A(g.client))};
      PlayerController* pc = Own(g.client);
      if (!pc) return ::testing::AssertionFailure() << "client " << g.client << " has no human character";
      if (!w.walker->Plan(pc->Position(), g.target, g.near))
        return ::testing::AssertionFailure()
               << "client " << g.client << " at (" << w.walker->Explain(pc->Position()) << ") at the goal ("
               << w.walker->Explain(g.target) << ") finds no way from "
               << fmt::format("{},{}", pc->Position().x, pc->Position().z) << " to "
               << fmt::format("{},{}", g.target.x, g.target.z);
      w.last = pc->Position();
      walks.push_back(std::move(w));
    }
    for (int f = 0; f < frames; ++f) {
      bool all = true;
      for (Walk& w : walks) {
        size_t i = w.goal.client;
        PlayerController* pc = Own(i);
        Input& in = In(i);
        if (w.pressing) {
          in.SetKey(KeyCode::E, false);
          w.pressing = false;
        }
        if (w.done || !pc) continue;
        Vec3 at = pc->Position();
        Vec3 d = w.goal.target - at;
        if (std::sqrt(d.x * d.x + d.z * d.z) <= w.goal.near) {
          in.Touch().SetJoystick(glm::vec2(0));
          w.done = true;
          continue;
        }
        all = false;
        if (auto* door = dynamic_cast<Door*>(pc->Carrying()->InteractableObject());
            w.goal.openDoors && door && !door->isOpen && door->IsActive) {
          in.SetKey(KeyCode::E, true);
          w.pressing = true;
        }
        // Stuck on another character or a corner: step aside, then plan again.
        if (f % 25 == 0) {
          if (glm::distance(at, w.last) < 0.2f) {
            ++w.still;
            w.sidestep = 10;
            w.walker->Plan(at, w.goal.target, w.goal.near);
          }
          w.last = at;
        }
        Vec3 next;
        if (!w.walker->Next(at, next)) next = w.goal.target;
        glm::vec2 dir(next.x - at.x, next.z - at.z);
        if (glm::length(dir) > 1e-4f) dir = glm::normalize(dir);
        if (w.sidestep > 0) {
          --w.sidestep;
          dir = glm::vec2(-dir.y, dir.x) * ((w.still % 2) ? 1.0f : -1.0f);
        }
        in.Touch().SetJoystick(dir);
      }
      if (all) {
        Tick(2);
        return ::testing::AssertionSuccess();
      }
      Tick();
    }
    auto failure = ::testing::AssertionFailure() << "not there after " << frames << " frames:";
    for (Walk& w : walks)
      if (!w.done && Own(w.goal.client))
        failure << fmt::format(" client {} at {:.1f},{:.1f} for {:.1f},{:.1f};", w.goal.client,
                               Own(w.goal.client)->Position().x, Own(w.goal.client)->Position().z, w.goal.target.x,
                               w.goal.target.z);
    return failure;
  }
  // Presses and releases a key over two frames on one client.
  void Tap(size_t i, KeyCode key) {
    In(i).SetKey(key, true);
    Tick();
    In(i).SetKey(key, false);
    Tick();
  }
};

}  // namespace doz::test
