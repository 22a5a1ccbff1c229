// The maze in one client's world: building from a received layout and its
// bad input, the rules of the master's choices, the template data checks, and
// the tool's layout against the game's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "MatchRig.h"
#include "content/MazeTemplates.h"
#include "engine/Resources.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Light.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "maze/Hallway.h"
#include "maze/RespawnCage.h"
#include "player/FootstepSurface.h"
#include "session/WireTypes.h"

namespace doz::test {
namespace {

// A generator with its view and maze root, outside any room and without a session.
struct World {
  // Declared before scope on purpose: members are built in this order and destroyed in reverse, so
  // scope, which is made from app, goes away while app still exists.
  App app{AppConfig{.name = "world", .seed = 5}};
  App::CurrentScope scope{app};
  Generator2D* gen = nullptr;
  net::ReplicatedView* view = nullptr;

  // Registration comes first, because the rest relies on it: Room instantiates templates by name
  // and both Room and Send encode their arguments with the registered wire types. The generator
  // and its view share one object, so a call received by the view reaches this generator.
  World() {
    RegisterContent(app);
    RegisterFixtures(app);
    RegisterWireTypes(net::RoomService::Of(app).Types());
    auto& surface = app.CreateGameObject("MazeRoot").AddComponent<NavMeshSurface>();
    GameObject& go = app.CreateGameObject("MazeGenerator");
    {
      App::BuildScope build(app);
      view = &go.AddComponent<net::ReplicatedView>();
      view->SetSceneViewId(1);
      gen = &go.AddComponent<Generator2D>();
    }
    // An ASSERT cannot be used in a constructor, so a config that fails to load is recorded as a
    // failure and the test still runs on.
    EXPECT_TRUE(gen->LoadConfig());
    gen->hallwayTemplate = HallwayTemplateName;
    gen->SetMazeRoot(surface);
  }
  auto& Types() { return net::RoomService::Of(app).Types(); }
  // Takes the room's lowest cell, but sends the template's middle cell: a 6x6 room at {10, 10}
  // goes out as 10 + 6 / 2 = 13, a 3x3 one at {20, 20} as 21, since the division rounds down.
  // Cells are 4 m wide and WorldPosition gives a cell's centre, so taking off 2 m places the
  // object on the footprint's corner. A name that is not in the config keeps the size 1x1. Gives
  // null if nothing was instantiated.
  RoomObject* Room(const std::string& name, Int2 lowest, int32_t set = 0) {
    const MazeConfig& c = gen->Config();
    Int2 size{1, 1};
    for (const RoomTemplate& t : c.roomTemplates)
      if (t.Name == name) size = t.Size;
    Int2 location = lowest + Int2{size.x / 2, size.y / 2};
    GameObject* go =
        net::RoomService::Of(app).InstantiateRoomObject(name, Generator2D::WorldPosition(lowest) - Vec3(2, 0, 2),
                                                        Quat(1, 0, 0, 0), net::ToValues(Types(), location, set));
    return go ? go->GetComponent<RoomObject>() : nullptr;
  }
  // Goes in through the view, as a received call does. The result tells only whether the arguments
  // fitted the call: a maze that the generator then refuses still gives true.
  bool Send(const std::vector<int32_t>& cells, const std::vector<RoomInfo>& rooms) {
    return view->Receive("RpcBuildMaze", 1, net::ToValues(Types(), cells, rooms));
  }
  // Counts log lines that hold the text, not occurrences within a line, and adds up since the last
  // ClearCaptured.
  size_t Count(const std::string& text) {
    size_t n = 0;
    for (const auto& line : app.Log().Captured()) n += line.text.find(text) != std::string::npos;
    return n;
  }
};

// Every bad call is the sound one with a single thing changed, and all go to the same world. The
// sound call at the end therefore also proves that none of the refusals left anything behind.
TEST(MazeWorld, BadMazeCallsAreLoggedOnceAndBuildNothing) {
  World w;
  const Int2 size = w.gen->MazeSize();
  RoomObject* start = w.Room("StartRoom", {2, 2});
  RoomObject* other = w.Room("Room3x3", {20, 20}, 1);
  ASSERT_TRUE(start && other);
  // One value per cell, row after row: cell {x, y} is at x + size.x * y.
  std::vector<int32_t> cells(static_cast<size_t>(size.x * size.y), 0);
  // Cell {10, 10}, index 610 in a 60x60 grid. It is the one hallway piece that the sound call must
  // build.
  cells[static_cast<size_t>(10 + size.x * 10)] = 2;
  // The two rooms name each other by view id, so both objects have to exist before the call can be
  // put together.
  RoomInfo s{.Location = {2, 2},
             .Size = {5, 5},
             .Type = 2,
             .RoomObjectViewId = start->ViewId(),
             .LinkedRoomIds = {other->ViewId()}};
  RoomInfo o{.Location = {20, 20},
             .Size = {3, 3},
             .Type = 0,
             .RoomObjectViewId = other->ViewId(),
             .LinkedRoomIds = {start->ViewId()}};
  struct Case {
    const char* what;
    std::vector<int32_t> cells;
    std::vector<RoomInfo> rooms;
    const char* why;
  };
  // Takes the room by value, so each case changes its own copy and s and o stay sound for the call
  // at the end.
  auto with = [](RoomInfo r, auto change) {
    change(r);
    return r;
  };
  // 3599 values where the 60x60 grid needs 3600.
  std::vector<int32_t> shortCells(cells.begin(), cells.end() - 1), badValue = cells;
  badValue[7] = 3;
  std::vector<Case> cases = {
      {"wrong length", shortCells, {s, o}, "cells for a 60x60 maze"},
      {"value outside CellType", badValue, {s, o}, "cell 7 holds 3"},
      {"unknown room object",
       cells,
       {s, with(o, [](RoomInfo& r) { r.RoomObjectViewId = 424242; })},
       "names room object 424242"},
      {"link to an unknown room",
       cells,
       {with(s, [](RoomInfo& r) { r.LinkedRoomIds = {999}; }), o},
       "linked to room object 999"},
      {"footprint outside the grid",
       cells,
       {s, with(o,
                [](RoomInfo& r) {
                  // Columns 58 to 60 for a room 3 wide, while the last column is 59: only the far
                  // edge is out.
                  r.Location = {58, 20};
                })},
       "leaves the 60x60 grid"},
      {"negative footprint",
       cells,
       {s, with(o,
                [](RoomInfo& r) {
                  r.Location = {-1, 20};
                })},
       "leaves the 60x60 grid"},
      {"type outside RoomType", cells, {s, with(o, [](RoomInfo& r) { r.Type = 9; })}, "has type 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, or the counts below would include the lines of the cases before.
    w.app.Log().ClearCaptured();
    EXPECT_TRUE(w.Send(c.cells, c.rooms));
    // Exactly one refusal with exactly one reason: a check that went on after its first fault, or
    // logged the same one per cell, would fail here.
    EXPECT_EQ(w.Count("\"RpcBuildMaze\" refused"), 1u);
    EXPECT_EQ(w.Count(c.why), 1u);
    EXPECT_FALSE(w.gen->IsMazeBuilt());
    EXPECT_TRUE(w.gen->GetHallways().empty());
  }
  // Arguments of the wrong kinds do not even reach the generator.
  w.app.Log().ClearCaptured();
  EXPECT_FALSE(w.view->Receive("RpcBuildMaze", 1, net::ToValues(w.Types(), std::string("cells"), 3)));
  EXPECT_FALSE(w.gen->IsMazeBuilt());

  // The sound call builds, and a second one changes nothing.
  EXPECT_TRUE(w.Send(cells, {s, o}));
  ASSERT_TRUE(w.gen->IsMazeBuilt());
  EXPECT_EQ(w.gen->GetHallways().size(), 1u);
  EXPECT_EQ(w.gen->StartRoomObject(), start);
  ASSERT_EQ(w.gen->Rooms().size(), 2u);
  // Rooms are kept in the order they were sent, so index 0 is the start room, with its link to the
  // other one resolved.
  EXPECT_EQ(w.gen->Rooms()[0].LinkedRooms.size(), 1u);
  // Building alone makes the start room a visited respawn room and the last one used; no player
  // has to walk in first.
  EXPECT_TRUE(start->IsRespawn && start->IsVisited);
  EXPECT_EQ(w.gen->LastRespawnRoom.Get(), start);
  // True again, since the arguments fit. That the maze is already built shows only in the hallway
  // count, which stays at 1 and does not become 2.
  EXPECT_TRUE(w.Send(cells, {s, o}));
  EXPECT_EQ(w.gen->GetHallways().size(), 1u);
}

// A wall is hidden where the next cell holds a room or a hallway, and stays where that cell is
// empty or beyond the grid.
TEST(MazeWorld, HallwayWallsHideTowardBuiltNeighboursAndStayAtTheGridEdge) {
  World w;
  const Int2 size = w.gen->MazeSize();
  std::vector<int32_t> cells(static_cast<size_t>(size.x * size.y), 0);
  auto set = [&](Int2 c, CellType t) { cells[static_cast<size_t>(c.x + size.x * c.y)] = static_cast<int32_t>(t); };
  // A crossing: rooms west and east, hallways north and south.
  set({10, 10}, CellType::Hallway);
  set({9, 10}, CellType::Room);
  set({11, 10}, CellType::Room);
  set({10, 11}, CellType::Hallway);
  set({10, 9}, CellType::Hallway);
  // A piece in the grid's corner with one neighbour.
  set({0, 0}, CellType::Hallway);
  set({1, 0}, CellType::Hallway);
  // The room list is empty although two cells are marked as rooms: the walls go by the cell values
  // alone, and no room object is needed.
  ASSERT_TRUE(w.Send(cells, {}));
  std::map<std::pair<int, int>, Hallway*> at;
  for (Hallway* h : w.gen->GetHallways()) at[{h->Position.x, h->Position.y}] = h;
  // Five hallway cells were set and the two room cells give no piece. The check also protects the
  // lookups below, where operator[] would add a null entry for a position that is not there.
  ASSERT_EQ(at.size(), 5u);
  // An open side is one whose wall object is switched off, not removed.
  auto open = [&](Int2 c, Hallway::Side s) { return !at[std::make_pair(c.x, c.y)]->GetWall(s)->activeSelf(); };
  using S = Hallway::Side;
  for (S s : {S::North, S::South, S::West, S::East}) EXPECT_TRUE(open({10, 10}, s));
  EXPECT_TRUE(open({10, 11}, S::South));
  // Cell {10, 12} was left empty, so this end of the hallway is closed.
  EXPECT_FALSE(open({10, 11}, S::North));
  // West and south of {0, 0} lie outside the grid, north is an empty cell inside it; all three
  // must look the same.
  EXPECT_FALSE(open({0, 0}, S::West));
  EXPECT_FALSE(open({0, 0}, S::South));
  EXPECT_FALSE(open({0, 0}, S::North));
  EXPECT_TRUE(open({0, 0}, S::East));
  EXPECT_EQ(at[std::make_pair(0, 0)]->transform().position(), Vec3(0, 0, 0));
  // A cell is 4 m wide and the grid's y runs along world z: {10, 11} stands at x = 40, z = 44.
  EXPECT_EQ(at[std::make_pair(10, 11)]->transform().position(), Vec3(40, 0, 44));
}

// Gives the start room at index 0 and the common rooms at 1 to common, so a room's index in the
// tests is also its number. The tests keep pointers into the vector, which is why it is filled
// here and not grown afterwards.
std::vector<Room> Rooms(int common) {
  std::vector<Room> rooms;
  rooms.emplace_back(Int2{0, 0}, Int2{1, 1}, 0).Type = RoomType::Start;
  for (int i = 0; i < common; ++i) rooms.emplace_back(Int2{i + 1, 0}, Int2{1, 1}, 1);
  return rooms;
}

// The pool is narrowed in steps, and a step counts only if enough rooms are left: first the rooms
// linked to the start room are dropped, then only the well linked ones are kept. The blocks below
// stand on either side of each limit.
TEST(MazeRules, RespawnPool) {
  {
    // 5 common rooms, 2 linked to the start room: reduced has 3, so all 5 stay.
    auto rooms = Rooms(5);
    rooms[0].AddLinkedRoom(rooms[1]);
    rooms[0].AddLinkedRoom(rooms[2]);
    EXPECT_EQ(Generator2D::RespawnPool(rooms).size(), 5u);
  }
  {
    // 4 or fewer: all of them.
    auto rooms = Rooms(4);
    rooms[0].AddLinkedRoom(rooms[1]);
    EXPECT_EQ(Generator2D::RespawnPool(rooms).size(), 4u);
  }
  {
    // 8 common, 1 linked to the start: reduced has 7; 4 of them are well linked, so those.
    auto rooms = Rooms(8);
    rooms[0].AddLinkedRoom(rooms[1]);
    // Rooms 2 to 5 get three links each. The links are added from this side only, and rooms 6 to 8
    // at their other end are not expected in the pool.
    for (int i : {2, 3, 4, 5})
      for (int j : {6, 7, 8}) rooms[static_cast<size_t>(i)].AddLinkedRoom(rooms[static_cast<size_t>(j)]);
    auto pool = Generator2D::RespawnPool(rooms);
    ASSERT_EQ(pool.size(), 4u);
    // The pool points into the caller's rooms and keeps their order: pool[0] is room 2, pool[3] is
    // room 5.
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(pool[k], &rooms[k + 2]);
  }
  {
    // Only three well linked: the reduced pool.
    auto rooms = Rooms(8);
    rooms[0].AddLinkedRoom(rooms[1]);
    for (int i : {2, 3, 4})
      for (int j : {6, 7, 8}) rooms[static_cast<size_t>(i)].AddLinkedRoom(rooms[static_cast<size_t>(j)]);
    // Three are too few to draw four respawn rooms from, so the pool falls back to rooms 2 to 8,
    // without room 1, which is linked to the start.
    EXPECT_EQ(Generator2D::RespawnPool(rooms).size(), 7u);
  }
  {
    // The drawn rooms become respawn rooms; 4 asked for, 3 available: all 3.
    World w;
    auto rooms = Rooms(3);
    std::vector<Room*> pool;
    for (size_t i = 1; i < rooms.size(); ++i) pool.push_back(&rooms[i]);
    w.gen->SetRandomRespawns(pool, Generator2D::RespawnRoomsCount);
    for (size_t i = 1; i < rooms.size(); ++i) EXPECT_EQ(rooms[i].Type, RoomType::Respawn);
    // The start room was not in the pool and must keep its type.
    EXPECT_EQ(rooms[0].Type, RoomType::Start);
  }
}

// A dead end is a room with exactly one used door: rooms 2 and 4 here. Room 1 has two and room 3
// has none, so neither may be drawn while a dead end is left.
TEST(MazeRules, LiftPartsPreferDeadEndsAndTrapRoomsAreHalfTheCandidates) {
  Random random(3);
  std::vector<Int2> slots{{0, 1}, {0, -1}};
  for (int round = 0; round < 50; ++round) {
    auto rooms = Rooms(4);
    // Two door slots on opposite sides. UseNearestPass marks the slot closest to the given point,
    // so {0, 10} takes the upper one and {0, -10} the lower one.
    for (Room& r : rooms) r.Passes = RoomPasses(r.bounds.position(), slots);
    rooms[2].Passes.UseNearestPass({0, 10});  // dead end
    rooms[4].Passes.UseNearestPass({0, 10});  // dead end
    rooms[1].Passes.UseNearestPass({0, 10});
    rooms[1].Passes.UseNearestPass({0, -10});
    Room* first = Generator2D::ChooseLiftPartRoom(rooms, random);
    ASSERT_TRUE(first == &rooms[2] || first == &rooms[4]);
    // The choice itself does not mark the room. The caller has to, and the mark is what keeps the
    // room out of the next draw.
    first->IsLiftPart = true;
    Room* second = Generator2D::ChooseLiftPartRoom(rooms, random);
    EXPECT_EQ(second, first == &rooms[2] ? &rooms[4] : &rooms[2]);
    second->IsLiftPart = true;
    Room* third = Generator2D::ChooseLiftPartRoom(rooms, random);  // no dead end left: any common one
    ASSERT_TRUE(third == &rooms[1] || third == &rooms[3]);
  }
  auto none = Rooms(0);
  // With only the start room there is no candidate, and the start room is not taken instead.
  EXPECT_EQ(Generator2D::ChooseLiftPartRoom(none, random), nullptr);

  // Sized once and not grown, because the list below holds pointers to the elements.
  std::vector<RoomObject> objects(5);
  std::vector<RoomObject*> five;
  for (auto& o : objects) five.push_back(&o);
  auto chosen = Generator2D::ChooseTrapRooms(five, random);
  // Half, rounded down: 5 candidates give 2, 2 give 1, and a single one gives none.
  EXPECT_EQ(chosen.size(), 2u);
  EXPECT_NE(chosen[0], chosen[1]);
  EXPECT_TRUE(Generator2D::ChooseTrapRooms({five[0]}, random).empty());
  EXPECT_EQ(Generator2D::ChooseTrapRooms({five[0], five[1]}, random).size(), 1u);
}

TEST(MazeRules, FurnishingAndTrapCountDraws) {
  Random random(11);
  Random untouched(11);
  // One furnishing: no draw at all, so the layout's later draws stay where they were.
  EXPECT_EQ(MazeLayout::RandomSetIndex(1, random), 0);
  // Both generators began with seed 11, so the same next number shows that the call above took
  // nothing from the sequence.
  EXPECT_EQ(random.Range(0, 1 << 30), untouched.Range(0, 1 << 30));
  int second = 0;
  for (int i = 0; i < 10000; ++i) {
    int32_t s = MazeLayout::RandomSetIndex(3, random);
    ASSERT_TRUE(s == 0 || s == 1) << "a third furnishing is never chosen";
    // s is 0 or 1, so the sum is the number of times the second furnishing came up: about 7000 of
    // 10000, with 300 either way allowed.
    second += s;
  }
  EXPECT_NEAR(second / 10000.0, 0.7, 0.03);

  struct Case {
    int32_t traps, lo, hi;
  } cases[] = {{1, 1, 1}, {5, 1, 1}, {6, 1, 2}, {7, 1, 2}, {8, 1, 3}, {20, 1, 3}};
  for (const Case& c : cases) {
    // The set is sorted, so its first and last entries are the lowest and highest count drawn. Its
    // size shows that nothing between is left out: 8 traps must give 1, 2 and 3.
    std::set<int32_t> seen;
    for (int i = 0; i < 500; ++i) seen.insert(RoomObject::DrawTrapCount(c.traps, random));
    EXPECT_EQ(*seen.begin(), c.lo) << c.traps;
    EXPECT_EQ(*seen.rbegin(), c.hi) << c.traps;
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo + 1)) << c.traps;
  }
}

TEST(MazeWorld, ARoomsFurnishingDoorsTrapsAndCages) {
  World w;
  RoomObject* room = w.Room("Room6x6", {10, 10}, 1);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->Location(), Int2(13, 13));
  // Location is the middle cell that was sent, 10 + 6 / 2 = 13; CellLocation is worked back to the
  // lowest cell.
  EXPECT_EQ(room->CellLocation(), Int2(10, 10));
  // Cell 10 is centred at 40 m and its corner is at 38. Half of the 24 m room further on is 50.
  EXPECT_EQ(room->WorldCenter(), Generator2D::WorldPosition({10, 10}) - Vec3(2, 0, 2) + Vec3(12, 0, 12));
  // The generator knows the room by its view id although no maze was built: the object alone is
  // enough.
  EXPECT_EQ(w.gen->GetRoom(room->ViewId()), room);
  ASSERT_EQ(room->ActiveSetIndex(), 1);
  for (int32_t s = 0; s < room->SetCount(); ++s) EXPECT_EQ(room->GetSet(s)->gameObject().activeSelf(), s == 1);
  // Traps stay off until a choice arrives; then exactly the chosen ones are on.
  auto traps = room->ActiveSet()->Traps();
  ASSERT_GE(traps.size(), 2u);
  for (GameObject* t : traps) EXPECT_FALSE(t->activeSelf());
  room->RpcEnableTraps({1});
  // The call carries trap indexes, not on and off states, so {1} switches on the second trap
  // alone.
  for (size_t i = 0; i < traps.size(); ++i) EXPECT_EQ(traps[i]->activeSelf(), i == 1);
  w.app.Log().ClearCaptured();
  // The size itself is the first index past the end. The call is refused as a whole, and the trap
  // armed before stays on.
  room->RpcEnableTraps({static_cast<int32_t>(traps.size())});
  EXPECT_TRUE(w.app.Log().Contains("names trap"));
  EXPECT_TRUE(traps[1]->activeSelf());
  // A furnishing of 5 traps gets exactly one armed, of 8 one to three (MasterEnableTraps, here alone).
  room->MasterEnableTraps();
  int armed = 0;
  for (GameObject* t : traps) armed += t->activeSelf();
  int n = static_cast<int>(traps.size());
  EXPECT_GE(armed, 1);
  // The same limits as DrawTrapCount: one below 6 traps, up to two for 6 and 7, up to three from 8
  // on.
  EXPECT_LE(armed, n < 6 ? 1 : n < 8 ? 2 : 3);
  // Doors: a used slot shows its doorway and hides its plug, an unused one the other way round.
  room->RpcSyncPasses({true, false, false, true, false, false});
  EXPECT_EQ(room->PassCount, 2);
  auto passes = room->Passes();
  for (size_t i = 0; i < passes.size(); ++i) {
    bool used = i == 0 || i == 3;
    EXPECT_EQ(passes[i]->DoorObject()->activeSelf(), used) << i;
    EXPECT_EQ(passes[i]->WallObject()->activeSelf(), !used) << i;
    // The plugs hang under the active furnishing, not directly under the room.
    EXPECT_TRUE(passes[i]->WallObject()->transform().IsChildOf(room->ActiveSet()->transform()));
  }
  room->RpcSyncPasses({true});
  EXPECT_TRUE(w.app.Log().Contains("1 door states for 6 door slots"));
  // Cages: a start room or a respawn room shows them; an index out of range gives the first.
  EXPECT_EQ(room->GetCage(-1), room->GetCage(0));
  EXPECT_EQ(room->GetCage(99), room->GetCage(0));
  // Two different cages exist, so the fallback checks above do not hold merely because there is
  // just one.
  EXPECT_NE(room->GetCage(1), room->GetCage(0));
}

// The layout must depend on the seed and the config alone. The tool runs it without registered
// content or a scene, the game through the generator with room objects, and both must end in the
// same maze.
TEST(MazeWorld, TheToolsLayoutIsTheGamesLayoutForEverySeed) {
  for (uint64_t seed : {1u, 3u, 7u, 42u, 999u}) {
    SCOPED_TRACE(seed);
    // The tool: an App seeded with the seed runs the layout on its own.
    App tool({.name = "tool", .seed = seed});
    auto config = LoadMazeConfig(tool.Resources(), kMazeConfigResource);
    ASSERT_TRUE(config) << config.Error();
    MazeLayout layout;
    layout.SetConfig(*config);
    // The first use of this app's random numbers. A draw made before it would shift the whole
    // layout away from the game's.
    ASSERT_TRUE(layout.Generate(tool.Random()));
    // The game: the master of a match scene generates with the same maze seed.
    World game;
    // The game's App keeps its own seed of 5, so equal mazes show that only mazeSeed steers the
    // layout.
    game.gen->mazeSeed = seed;
    game.gen->MasterGenerate();
    ASSERT_TRUE(game.gen->IsMazeBuilt());
    EXPECT_EQ(game.gen->Layout().Grid().data, layout.Grid().data);
    // Stops here on a difference, because the loop reads both lists by the same index.
    ASSERT_EQ(game.gen->Rooms().size(), layout.Rooms().size());
    for (size_t i = 0; i < layout.Rooms().size(); ++i) {
      const Room &g = game.gen->Rooms()[i], &t = layout.Rooms()[i];
      EXPECT_EQ(g.bounds.position(), t.bounds.position());
      EXPECT_EQ(g.templateIndex, t.templateIndex);
      EXPECT_EQ(g.SetIndex, t.SetIndex);
      // From here the built objects are compared as well: the furnishing and the doors must have
      // reached the room object, not only the layout.
      EXPECT_EQ(g.RoomObj->ActiveSetIndex(), t.SetIndex);
      EXPECT_EQ(g.LinkedRooms.size(), t.LinkedRooms.size());
      for (int32_t p = 0; p < t.Passes.Count(); ++p) EXPECT_EQ(g.RoomObj->GetPass(p)->IsUsed, t.Passes.IsUsed(p));
    }
  }
}

TEST(MazeWorld, ASecondGenerationReplacesTheFirstMazeEntirely) {
  World w;
  w.gen->mazeSeed = 3;
  w.gen->MasterGenerate();
  // Taken from the first maze. The same seed must give the same numbers again, so leftovers would
  // show as a higher count.
  int polygons = NavMeshWorld::Of(w.app).PolygonCount();
  size_t rooms = w.gen->GetRoomObjects().size(), hallways = w.gen->GetHallways().size();
  ASSERT_GT(polygons, 0);
  // Same seed again, in the same frame: the old pieces must not reach the new nav-mesh or the lists.
  w.gen->MasterGenerate();
  EXPECT_EQ(NavMeshWorld::Of(w.app).PolygonCount(), polygons);
  EXPECT_EQ(w.gen->GetRoomObjects().size(), rooms);
  EXPECT_EQ(w.gen->GetHallways().size(), hallways);
  // The children are counted only after a tick, so that the first maze's objects are gone by then.
  // What is left must be the new rooms and hallways and nothing else.
  w.app.Tick(0.0f);
  EXPECT_EQ(w.gen->MazeRoot()->childCount(), static_cast<int>(rooms + hallways));
}

TEST(MazeContent, RoomTemplateDataFaultsNameTheTemplateAndTheFault) {
  App app({.name = "data"});
  auto world = MazeWorldSettings::Load(app.Resources());
  ASSERT_TRUE(world) << world.Error();
  auto good = app.Resources().LoadJson("maze/rooms/Room3x3");
  ASSERT_TRUE(good);
  // The unchanged template has to pass, or a case below could fail for a fault that was there from
  // the start.
  ASSERT_TRUE(RoomTemplateData::FromJson(*good, *world)) << RoomTemplateData::FromJson(*good, *world).Error();
  using nlohmann::json;
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* message;
  } cases[] = {
      {"no sets", [](json& j) { j.erase("sets"); }, "room template \"Room3x3\": \"sets\" must list"},
      {"too few item points",
       [](json& j) {
         j["sets"][0]["itemSpawns"] = json::array({{6, 6}});
       },
       "furnishing 0: \"itemSpawns\" has 1 point(s); 3 are needed"},
      {"no enemy point", [](json& j) { j["sets"][1]["enemySpawns"] = json::array(); },
       "furnishing 1: \"enemySpawns\" has 0"},
      {"furniture in a doorway",
       [](json& j) {
         // Only the position is moved; the piece keeps its size, and the box it covers is what
         // must stay clear of the door slot.
         j["sets"][0]["furniture"][0]["at"] = {6.0, 1.0};
       },
       "furniture 0: the box blocks door slot 1"},
      // Its side 0.8 m from where the north door's open leaf stands: a pocket one fits into and cannot leave.
      {"furniture a person's width from an open leaf",
       [](json& j) {
         j["sets"][1]["furniture"][0]["at"] = {3.7, 10.9};
       },
       "furniture 0: the box blocks door slot 0"},
      {"furniture outside",
       [](json& j) {
         // The floor of a 3x3 room is 12 m wide, so 20 is well past its edge.
         j["sets"][0]["furniture"][0]["at"] = {20.0, 6.0};
       },
       "leaves the floor"},
      {"point in furniture", [](json& j) { j["sets"][0]["itemSpawns"][0] = j["sets"][0]["furniture"][0]["at"]; },
       "\"itemSpawns\" entry 0 at"},
      {"cage outside",
       [](json& j) {
         j["sets"][0]["cages"][0] = {0.1, 0.1};
       },
       "the cage leaves the room"},
      {"bad material", [](json& j) { j["sets"][0]["furniture"][0]["material"] = 3; }, "\"material\" must be"},
      {"not a number",
       [](json& j) {
         j["sets"][0]["traps"][0] = {"a", 1};
       },
       "\"traps\" entry 0 must hold numbers"},
      {"lamp outside",
       [](json& j) {
         j["lights"] = json::array({{-3, 2}});
       },
       "lamp 0 at (-3, 2) is outside"},
      {"materials not an object", [](json& j) { j["materials"] = "Wood"; }, "\"materials\" must be an object"},
      {"empty floor material", [](json& j) { j["materials"]["floor"] = ""; }, "materials: \"floor\" must be"},
      {"unknown step sound", [](json& j) { j["materials"]["steps"] = "Carpet"; },
       "materials: \"steps\" must name a footstep surface"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that faults do not add up and hide one another.
    json j = *good;
    c.change(j);
    auto r = RoomTemplateData::FromJson(j, *world);
    ASSERT_FALSE(r) << c.what;
    EXPECT_NE(r.Error().find(c.message), std::string::npos) << c.what << ": " << r.Error();
    EXPECT_NE(r.Error().find("Room3x3"), std::string::npos) << c.what;
  }
  auto settings = MazeWorldSettings::FromJson(json{{"doorHeight", 5.0}}, "config/maze");
  ASSERT_FALSE(settings);
  // Only doorHeight was given, so the 3 is the default wall height: limits are checked after
  // defaults are filled in. The name passed in leads the message.
  EXPECT_EQ(settings.Error(), "config/maze: doorHeight 5 is above wallHeight 3");
}

TEST(MazeContent, EveryProductionTemplateBuildsAndEveryVisiblePieceHasAMesh) {
  App app({.name = "content"});
  // Makes this app the current one while the templates are built, as World does for the other
  // tests.
  App::CurrentScope scope(app);
  RegisterContent(app);
  EXPECT_EQ(app.Scenes().BuildIndexOf("Menu"), 0);
  EXPECT_EQ(app.Scenes().BuildIndexOf("Maze"), 1);
  auto config = LoadMazeConfig(app.Resources(), kMazeConfigResource);
  ASSERT_TRUE(config) << config.Error();
  auto materials = MaterialLibrary::Load(app.Resources());
  ASSERT_TRUE(materials) << materials.Error();
  for (const RoomTemplate& t : config->roomTemplates) {
    SCOPED_TRACE(t.Name);
    GameObject* go = app.Instantiate(t.Name);
    ASSERT_NE(go, nullptr);
    auto* room = go->GetComponent<RoomObject>();
    ASSERT_NE(room, nullptr);
    // The layout plans with the config's size, furnishing count and door slots, while the object
    // is built from its template. If they disagreed, rooms would overlap or doors would miss.
    EXPECT_EQ(room->Size(), t.Size);
    EXPECT_EQ(room->SetCount(), t.SetCount);
    EXPECT_EQ(room->Passes().size(), t.Passes.size());
    EXPECT_FALSE(go->GetComponentsInChildren<Light>(true).empty());
    // Inactive children are included, since all furnishings but one are switched off. A box that
    // is no trigger blocks the way, so it must also be seen.
    for (BoxCollider* box : go->GetComponentsInChildren<BoxCollider>(true))
      if (!box->isTrigger()) {
        EXPECT_NE(box->GetComponent<MeshRenderer>(), nullptr) << box->gameObject().name();
      }
    // Every surface's material is in the table, and the floor sounds under a foot.
    for (MeshRenderer* r : go->GetComponentsInChildren<MeshRenderer>(true))
      EXPECT_TRUE(materials->Has(r->material())) << r->gameObject().name() << ": " << r->material();
    Transform* floor = go->transform().Find("Floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_NE(floor->gameObject().GetComponent<FootstepSurface>(), nullptr);
    app.Destroy(*go);
  }
  GameObject* hallway = app.Instantiate(HallwayTemplateName);
  ASSERT_NE(hallway, nullptr);
  EXPECT_EQ(hallway->GetComponentsInChildren<MeshRenderer>().size(), 5u);
  EXPECT_NE(hallway->transform().Find("Floor")->gameObject().GetComponent<FootstepSurface>(), nullptr);
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

// The door leaf is a static box: opening must move what blocks, not only what is drawn.
TEST(MazeWorld, AnOpenedCageDoorNoLongerBlocksTheWayOut) {
  World w;
  RoomObject* room = w.Room("StartRoom", {10, 10});
  ASSERT_NE(room, nullptr);
  room->SetAsRespawn();  // shows the cages
  RespawnCage* cage = room->GetCage(0);
  ASSERT_NE(cage, nullptr);
  ASSERT_NE(cage->CageDoor(), nullptr);
  auto leaves = cage->CageDoor()->gameObject().GetComponentsInChildren<BoxCollider>();
  ASSERT_FALSE(leaves.empty());
  Collider* leaf = leaves.front();
  for (int i = 0; i < 3; ++i) w.app.Tick(0.02f);
  PhysicsWorld& physics = PhysicsWorld::Of(w.app);
  // Aim through the closed leaf's centre along its thinnest axis.
  glm::vec3 centre = leaf->WorldCenter();
  glm::vec3 across = leaf->transform().right();
  // Tries four directions, so it need not know which side of the leaf is thin. Each ray starts 1.5
  // m before the centre and runs 3 m, ending 1.5 m behind it. Only a first hit on the leaf itself
  // counts, not one on the bars or a wall.
  auto hitsLeaf = [&] {
    RaycastHit hit;
    for (glm::vec3 dir : {across, -across, leaf->transform().forward(), -leaf->transform().forward()})
      if (physics.Raycast(centre - dir * 1.5f, dir, &hit, 3.0f) && hit.collider == leaf) return true;
    return false;
  };
  // Without this check the last one would also pass if the rays had missed the leaf from the
  // start.
  EXPECT_TRUE(hitsLeaf());
  cage->RpcUnlock();
  // 100 ticks of 0.02 s give the door 2 s to swing open before the way is tested again.
  for (int i = 0; i < 100; ++i) w.app.Tick(0.02f);
  EXPECT_FALSE(hitsLeaf()) << "the leaf still blocks where it stood closed";
}

}  // namespace
}  // namespace doz::test
