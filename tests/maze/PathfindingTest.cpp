// The priority queue, the grid path finder and hallway routing.
#include <gtest/gtest.h>

#include "MazeTestUtil.h"
#include "engine/Logger.h"
#include "maze/DungeonPathfinder2D.h"
#include "maze/PriorityQueue.h"

namespace doz {
namespace {

std::vector<int32_t> Drain(PriorityQueue& q) {
  std::vector<int32_t> out;
  while (!q.Empty()) out.push_back(q.Dequeue());
  return out;
}

// Item i queued with the i-th priority, in that order.
PriorityQueue Queued(std::initializer_list<float> priorities, int32_t capacity) {
  PriorityQueue q(capacity);
  int32_t item = 0;
  for (float p : priorities) q.Enqueue(item++, p);
  return q;
}

TEST(PriorityQueue, LowestFirstAndFirstQueuedAmongEquals) {
  // -0 equals 0, so queue order decides between items 5 and 6.
  PriorityQueue q = Queued({3, 1, 3, 1, -2.5f, 0.0f, -0.0f}, 8);
  EXPECT_TRUE(q.Contains(2));
  EXPECT_FALSE(q.Contains(7));
  EXPECT_EQ(Drain(q), (std::vector<int32_t>{4, 5, 6, 1, 3, 0, 2}));
  EXPECT_FALSE(q.Contains(2));
}

TEST(PriorityQueue, LoweringAnEntryKeepsItsQueueOrder) {
  PriorityQueue q = Queued({5, 2, 5}, 4);
  q.UpdatePriority(2, 2);
  EXPECT_FLOAT_EQ(q.Priority(2), 2);
  q.UpdatePriority(0, 2);  // queued first, so it now comes first
  EXPECT_EQ(Drain(q), (std::vector<int32_t>{0, 1, 2}));

  // Many entries: the heap keeps the order under churn.
  PriorityQueue big(200);
  for (int32_t i = 0; i < 200; ++i) big.Enqueue(i, static_cast<float>((i * 37) % 50));
  for (int32_t i = 0; i < 200; i += 3) big.UpdatePriority(i, static_cast<float>((i * 37) % 50) - 0.5f);
  float lastPriority = -1e9f;
  int32_t lastItem = -1;
  while (!big.Empty()) {
    int32_t item = big.Dequeue();
    float priority = static_cast<float>((item * 37) % 50) - (item % 3 == 0 ? 0.5f : 0.0f);
    ASSERT_TRUE(priority > lastPriority || (priority == lastPriority && item > lastItem)) << item;
    lastPriority = priority;
    lastItem = item;
  }
}

DungeonPathfinder2D::PathCost Flat(const DungeonPathfinder2D::Node&, const DungeonPathfinder2D::Node&) {
  return {true, 1};
}

TEST(DungeonPathfinder2D, StartEqualToEndIsThatOneCell) {
  DungeonPathfinder2D finder({5, 5});
  std::vector<Int2> path;
  ASSERT_TRUE(finder.FindPath({2, 3}, {2, 3}, Flat, path));
  EXPECT_EQ(path, (std::vector<Int2>{{2, 3}}));
}

TEST(DungeonPathfinder2D, UnreachableEndGivesNoPath) {
  DungeonPathfinder2D finder({6, 3});
  auto wall = [](const DungeonPathfinder2D::Node&, const DungeonPathfinder2D::Node& to) {
    return DungeonPathfinder2D::PathCost{to.Position.x != 3, 1};
  };
  std::vector<Int2> path{{9, 9}};
  EXPECT_FALSE(finder.FindPath({0, 1}, {5, 1}, wall, path));
  EXPECT_TRUE(path.empty());
  EXPECT_FALSE(finder.FindPath({0, 1}, {6, 1}, Flat, path));  // end outside the grid
  // The same finder serves the next search from a clean state.
  ASSERT_TRUE(finder.FindPath({0, 0}, {2, 0}, Flat, path));
  EXPECT_EQ(path, (std::vector<Int2>{{0, 0}, {1, 0}, {2, 0}}));
}

TEST(DungeonPathfinder2D, TiesFollowTheNeighbourOrder) {
  // Every route of length 2 costs the same; +x is examined first, so the
  // corner (1, 0) is reached first and stays the best.
  DungeonPathfinder2D finder({3, 3});
  std::vector<Int2> path;
  ASSERT_TRUE(finder.FindPath({0, 0}, {1, 1}, Flat, path));
  EXPECT_EQ(path, (std::vector<Int2>{{0, 0}, {1, 0}, {1, 1}}));
}

struct HallwayRoute {
  explicit HallwayRoute(Int2 size) : grid(size, {0, 0}), finder(size) { cost.Resize(size); }
  std::vector<Int2> Find(Int2 start, Int2 end) {
    std::vector<Int2> path;
    finder.FindPath(
        start, end,
        [&](const DungeonPathfinder2D::Node&, const DungeonPathfinder2D::Node& to) {
          return cost(grid, to.Position, end);
        },
        path);
    return path;
  }
  Grid2D<CellType> grid;
  DungeonPathfinder2D finder;
  HallwayCost cost;
};

TEST(HallwayRouting, MergesIntoAnExistingHallway) {
  HallwayRoute route({20, 10});
  for (int32_t x = 2; x <= 17; ++x) route.grid(x, 5) = CellType::Hallway;
  auto path = route.Find({2, 4}, {17, 4});
  ASSERT_FALSE(path.empty());
  int onHallway = 0;
  for (Int2 c : path) onHallway += route.grid[c] == CellType::Hallway;
  EXPECT_GE(onHallway, 14);

  // Without the hallway the route runs straight along its row.
  HallwayRoute plain({20, 10});
  path = plain.Find({2, 4}, {17, 4});
  ASSERT_EQ(path.size(), 16u);
  for (size_t i = 0; i < path.size(); ++i) EXPECT_EQ(path[i], Int2(2 + static_cast<int32_t>(i), 4));
}

TEST(HallwayRouting, SkirtsRooms) {
  HallwayRoute route({20, 12});
  for (int32_t x = 8; x <= 11; ++x)
    for (int32_t y = 2; y <= 8; ++y) route.grid(x, y) = CellType::Room;
  auto path = route.Find({3, 5}, {16, 5});
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), Int2(3, 5));
  EXPECT_EQ(path.back(), Int2(16, 5));
  for (Int2 c : path) EXPECT_NE(route.grid[c], CellType::Room) << c.x << "," << c.y;
}

// Three rooms; A has a single east door, so both of its routes start on the
// same cell and share their first cells.
class RoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log.SetLevel(LogLevel::Info);
    layout.SetBuilder(&builder);
    layout.SetLogger(&log);
    layout.SetConfig(test::MakeConfig({30, 30}, 3,
                                      {test::MakeTemplate("A", {3, 3}, "E"), test::MakeTemplate("B", {3, 3}, "WN"),
                                       test::MakeTemplate("C", {3, 3}, "S"), RoomTemplate{"Blind", {3, 3}, {}}}));
    layout.BeginGeneration(3);
  }
  void Route(int32_t third) {
    layout.AddRoom({2, 2}, 0, RoomType::Start);
    layout.AddRoom({10, 2}, 1);
    layout.AddRoom({6, 14}, third);
    ASSERT_TRUE(layout.Triangulate());
    ASSERT_TRUE(layout.CreateHallways());
    layout.PathfindHallways();
  }
  Logger log{"maze-test", false};
  test::RecordingBuilder builder;
  MazeLayout layout;
};

TEST_F(RoutingTest, StraightCorridorBecomesHallwayEndsIncluded) {
  Route(2);
  EXPECT_EQ(builder.rooms, (std::vector<Int2>{{2, 2}, {10, 2}, {6, 14}}));
  // A's east door cell (5, 3) to B's west door cell (9, 3).
  for (int32_t x = 5; x <= 9; ++x) EXPECT_EQ(layout.GetCellType({x, 3}), CellType::Hallway) << x;
  EXPECT_EQ(layout.GetCellType({4, 3}), CellType::Room);
  EXPECT_EQ(layout.GetCellType({10, 3}), CellType::Room);
  EXPECT_TRUE(layout.Rooms()[0].Passes.IsUsed(0));
  EXPECT_TRUE(layout.Rooms()[1].Passes.IsUsed(0));
}

TEST_F(RoutingTest, OnePiecePerHallwayCellAndLinksBothWays) {
  Route(2);
  auto hallways = layout.GetHallwayPositions();
  EXPECT_EQ(builder.hallways.size(), test::AsSet(builder.hallways).size()) << "a cell got two pieces";
  EXPECT_EQ(test::AsSet(builder.hallways), test::AsSet(hallways));
  EXPECT_EQ(builder.hallways, layout.HallwayCells());
  // GetHallwayPositions runs x outer, y inner.
  for (size_t i = 1; i < hallways.size(); ++i)
    EXPECT_TRUE(hallways[i - 1].x < hallways[i].x ||
                (hallways[i - 1].x == hallways[i].x && hallways[i - 1].y < hallways[i].y));

  for (const Room& room : layout.Rooms()) {
    for (const Room* other : room.LinkedRooms) {
      EXPECT_NE(other, &room);
      EXPECT_EQ(std::count(other->LinkedRooms.begin(), other->LinkedRooms.end(), &room), 1);
    }
  }
  EXPECT_EQ(layout.Rooms()[0].LinkedRooms.size() + layout.Rooms()[1].LinkedRooms.size() +
                layout.Rooms()[2].LinkedRooms.size(),
            2 * layout.SelectedEdges().size());
}

TEST_F(RoutingTest, RoomWithoutDoorSlotsIsLoggedAndNotRouted) {
  Route(3);
  EXPECT_TRUE(log.Contains("No passes at room Blind."));
  // A and B are still joined; nothing leads to the blind room.
  for (int32_t x = 5; x <= 9; ++x) EXPECT_EQ(layout.GetCellType({x, 3}), CellType::Hallway) << x;
  EXPECT_EQ(layout.Rooms()[2].Passes.PassCount(), 0);
}

}  // namespace
}  // namespace doz
