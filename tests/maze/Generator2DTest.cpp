// The generator component, and properties of the production maze.
#include <gtest/gtest.h>

#include <deque>

#include "MazeTestUtil.h"
#include "engine/Resources.h"
#include "maze/Generator2D.h"

namespace doz {
namespace {

// Every cell reachable from `from` over room and hallway cells.
std::vector<uint8_t> Reachable(const MazeLayout& layout, Int2 from) {
  // A breadth-first flood. The result has one flag per grid cell, indexed by GetIndex; the start
  // cell is taken as walkable without a check.
  const Grid2D<CellType>& grid = layout.Grid();
  std::vector<uint8_t> seen(grid.data.size(), 0);
  std::deque<Int2> open{from};
  // Cells are marked when queued, not when taken out, so none enters the queue twice.
  seen[static_cast<size_t>(grid.GetIndex(from))] = 1;
  while (!open.empty()) {
    Int2 c = open.front();
    open.pop_front();
    for (Int2 d : DungeonPathfinder2D::neighbors) {
      Int2 n = c + d;
      // The type is tested first, so a None cell is dropped before its index is used. This relies
      // on a neighbour outside the grid reading as None.
      if (layout.GetCellType(n) == CellType::None || seen[static_cast<size_t>(grid.GetIndex(n))]) continue;
      seen[static_cast<size_t>(grid.GetIndex(n))] = 1;
      open.push_back(n);
    }
  }
  return seen;
}

// Configures the layout with the production configuration, loaded as the game loads it.
::testing::AssertionResult UseProductionConfig(test::TestClient& client, MazeLayout& layout) {
  auto config = LoadMazeConfig(client.app().Resources(), kMazeConfigResource);
  // Returns before SetConfig, so a failed load leaves the layout's configuration alone.
  if (!config) return ::testing::AssertionFailure() << config.Error();
  layout.SetConfig(*config);
  return ::testing::AssertionSuccess();
}

TEST(ProductionMaze, PropertiesHoldOverTwoHundredSeeds) {
  test::TestClient client({.name = "maze-test"});
  // One layout serves the 200 seeds, so leftovers from an earlier Generate would show up as broken
  // properties in a later one.
  MazeLayout layout;
  ASSERT_TRUE(UseProductionConfig(client, layout));
  const Int2 size = layout.MazeSize();
  for (uint64_t seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Reseeding before each Generate makes a failing seed reproducible by itself, whatever was
    // drawn before it.
    client.app().Random().InitState(seed);
    auto generated = layout.Generate(client.app().Random());
    ASSERT_TRUE(generated) << generated.Error();
    const auto& rooms = layout.Rooms();
    ASSERT_GE(rooms.size(), 12u);
    ASSERT_LE(rooms.size(), 16u);
    EXPECT_EQ(rooms[0].templateIndex, 0);
    EXPECT_EQ(rooms[0].Type, RoomType::Start);
    EXPECT_EQ(layout.StartRoom(), &rooms[0]);
    // Every room joins the spanning tree.
    EXPECT_EQ(layout.TreeEdgeCount(), static_cast<int32_t>(rooms.size()) - 1);

    // The flood starts at the start room's lowest corner. Testing one corner of each other room is
    // enough, because the loop below requires the whole footprint to be Room cells.
    auto reach = Reachable(layout, rooms[0].bounds.position());
    for (const Room& room : rooms) {
      const IntRect& b = room.bounds;
      EXPECT_GE(b.x, 1);
      EXPECT_GE(b.y, 1);
      // xMax is exclusive. In a maze 60 wide it may be at most 58, so the last room column is 57
      // and columns 58 and 59 stay free, against one free column on the low side.
      EXPECT_LT(b.xMax(), size.x - 1);
      EXPECT_LT(b.yMax(), size.y - 1);
      if (&room != &rooms[0]) {
        EXPECT_EQ(room.Type, RoomType::Common);
      }
      for (int32_t x = b.x; x < b.xMax(); ++x)
        for (int32_t y = b.y; y < b.yMax(); ++y) ASSERT_EQ(layout.GetCellType({x, y}), CellType::Room);
      EXPECT_TRUE(reach[static_cast<size_t>(layout.Grid().GetIndex(b.position()))]) << "room at " << b.x << "," << b.y;
      EXPECT_GE(room.Passes.PassCount(), 1);
      for (int32_t i = 0; i < room.Passes.Count(); ++i)
        if (room.Passes.IsUsed(i)) {
          // Used passes are the cells where a hallway meets the room; they lie outside the
          // footprint, as hallway cells may not overlap a room.
          EXPECT_EQ(layout.GetCellType(room.Passes.Cell(i)), CellType::Hallway);
        }
    }
    // Hallway cells lie in no footprint.
    for (Int2 cell : layout.GetHallwayPositions())
      for (const Room& room : rooms) ASSERT_FALSE(room.bounds.Contains(cell));
  }
}

TEST(ProductionMaze, OneSeedGivesOneMaze) {
  // Client and layout are built anew for each call, so equal results can come only from the seed.
  // The checks inside are EXPECT, since ASSERT returns void and cannot stand in a lambda that
  // returns a vector.
  auto generate = [](uint64_t seed) {
    test::TestClient client({.name = "maze-test", .seed = seed});
    MazeLayout layout;
    EXPECT_TRUE(UseProductionConfig(client, layout));
    EXPECT_TRUE(layout.Generate(client.app().Random()));
    std::vector<int32_t> cells;
    for (CellType c : layout.Grid().data) cells.push_back(static_cast<int32_t>(c));
    // Room positions and templates are added because the same cells could be covered by a
    // different list of rooms.
    for (const Room& r : layout.Rooms()) cells.insert(cells.end(), {r.bounds.x, r.bounds.y, r.templateIndex});
    return cells;
  };
  EXPECT_EQ(generate(3), generate(3));
  // Guards against a generator that ignores its seed, which would pass the line above.
  EXPECT_NE(generate(3), generate(4));
}

class Generator2DTest : public ::testing::Test {
 protected:
  Generator2D& MakeGenerator() { return client.app().CreateGameObject("Maze").AddComponent<Generator2D>(); }
  test::TestClient client{{.name = "maze-test", .seed = 3}};
};

TEST_F(Generator2DTest, GeneratesTheProductionLayoutAndRecordsWhatWouldBeBuilt) {
  Generator2D& generator = MakeGenerator();
  EXPECT_EQ(Generator2D::Instance(), &generator);
  ASSERT_TRUE(generator.LoadConfig());
  EXPECT_EQ(generator.MazeSize(), generator.Config().size);
  EXPECT_EQ(generator.LiftPartsCount(), 3);
  // The timings argument is optional; the second generation below goes without it.
  LayoutTimings timings;
  ASSERT_TRUE(generator.GenerateLayout(&timings));
  EXPECT_GT(timings.pathfindHallways, 0);

  ASSERT_EQ(generator.BuiltRooms().size(), generator.Rooms().size());
  for (size_t i = 0; i < generator.Rooms().size(); ++i)
    EXPECT_EQ(generator.BuiltRooms()[i], generator.Rooms()[i].bounds.position());
  // Comparing sets ignores the order of the hallway cells but also hides duplicates, so the sizes
  // are compared as well.
  EXPECT_EQ(test::AsSet(generator.BuiltHallways()), test::AsSet(generator.GetHallwayPositions()));
  EXPECT_EQ(generator.BuiltHallways().size(), generator.GetHallwayPositions().size());
  EXPECT_EQ(generator.GetCellType({-1, 0}), CellType::None);
  // The maze size used as a cell is one past the last cell on both axes, so it is the nearest
  // outside corner.
  EXPECT_EQ(generator.GetCellType(generator.MazeSize()), CellType::None);
  // A cell is 4 world units wide and grid y becomes world z: 2 * 4 = 8 and 7 * 4 = 28.
  EXPECT_EQ(Generator2D::WorldPosition({2, 7}), Vec3(8, 0, 28));

  // A second generation starts afresh.
  ASSERT_TRUE(generator.GenerateLayout());
  // Had the records not been cleared, the rooms of both generations would be counted here.
  EXPECT_EQ(generator.BuiltRooms().size(), generator.Rooms().size());

  client.app().Destroy(generator.gameObject());
  // The tick lets the app carry out the destruction before Instance is read.
  client.app().Tick(0.016f);
  EXPECT_EQ(Generator2D::Instance(), nullptr);
}

TEST_F(Generator2DTest, TooFewRoomsIsAClearErrorNotACrash) {
  Generator2D& generator = MakeGenerator();
  // In the second case a room must start at y = 1 or higher and end below row 5, so y + 3 < 5
  // leaves only y = 1. Room centres on one line span no triangle, however many rooms fit.
  struct Case {
    const char* what;
    Int2 size;
    Int2 room;
  } cases[] = {
      {"room for one", {10, 10}, {5, 5}},    // two 5x5 rooms and their gap need 11 cells
      {"all on one line", {60, 6}, {3, 3}},  // only y = 1 fits, so every centre is on one row
  };
  for (const Case& c : cases) {
    generator.SetConfig(
        test::MakeConfig(c.size, 6, {test::MakeTemplate("Start", c.room), test::MakeTemplate("R", c.room)}));
    // Without this, the message logged by the first case would satisfy the check of the second.
    client.app().Log().ClearCaptured();
    EXPECT_FALSE(generator.GenerateLayout()) << c.what;
    EXPECT_TRUE(client.app().Log().Contains("at least three rooms not on one line")) << c.what;
  }
  EXPECT_FALSE(generator.LoadConfig("maze/NoSuchConfig"));
  EXPECT_EQ(generator.Config().size, Int2(60, 6));  // the previous configuration stays
}

// FNV-1a over the cell grid and the room list: a compact fingerprint of one maze.
uint64_t Fingerprint(const MazeLayout& layout) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](int64_t v) {
    // Takes the value lowest byte first by shifting, so the result does not depend on the
    // machine's byte order. The multiplication wraps modulo 2^64, which is well defined for
    // unsigned types.
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  const Int2 size = layout.MazeSize();
  // The order of cells and of the room fields below is part of the fingerprint; reordering them
  // changes the pinned values even when the maze is the same.
  for (int32_t y = 0; y < size.y; ++y)
    for (int32_t x = 0; x < size.x; ++x) mix(static_cast<int64_t>(layout.GetCellType({x, y})));
  for (const Room& room : layout.Rooms()) {
    // The comma operator runs these calls from left to right, unlike function arguments, whose
    // order is open.
    mix(room.bounds.x), mix(room.bounds.y), mix(room.templateIndex), mix(static_cast<int64_t>(room.LinkedRooms.size()));
    mix(room.SetIndex);
  }
  return h;
}

TEST(ProductionMaze, PinnedSeedsGiveThePinnedMazesOnEveryMachine) {
  // A change here means one seed no longer gives the same maze everywhere:
  // a draw moved, or floating-point results differ on this machine. (The
  // values changed once when every placed room began to draw its furnishing.)
  test::TestClient client({.name = "maze-test"});
  MazeLayout layout;
  ASSERT_TRUE(UseProductionConfig(client, layout));
  std::vector<uint64_t> got;
  for (uint64_t seed : {3u, 7u, 1000u}) {
    client.app().Random().InitState(seed);
    auto generated = layout.Generate(client.app().Random());
    ASSERT_TRUE(generated) << generated.Error();
    // Collected first and compared once, so a mismatch prints the three fingerprints together.
    got.push_back(Fingerprint(layout));
  }
  EXPECT_EQ(got, (std::vector<uint64_t>{13708195439775159336ull, 12178864841058076787ull, 11404821577111161119ull}));
}

}  // namespace
}  // namespace doz
