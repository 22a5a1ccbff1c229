// Grid, rooms and room placement.
#include <gtest/gtest.h>

#include "MazeTestUtil.h"
#include "maze/Grid2D.h"
#include "maze/Room.h"

namespace doz {
namespace {

using test::MakeConfig;
using test::MakeTemplate;

// With a width of 4, (3, 2) is index 3 + 2 * 4 = 11, and index 6 is (6 % 4, 6 / 4) = (2, 1).
TEST(Grid2D, IndexesRowAfterRowAndAppliesTheOffset) {
  Grid2D<CellType> grid({4, 3}, {0, 0});
  EXPECT_EQ(grid.data.size(), 12u);
  EXPECT_EQ(grid.GetIndex({3, 2}), 11);
  EXPECT_EQ(grid.GetPosition(6), Int2(2, 1));
  grid(2, 1) = CellType::Hallway;
  EXPECT_EQ(grid.data[6], CellType::Hallway);

  // The offset is added to the position before the bounds check: x = -1 becomes column 0, while x
  // = 3 becomes column 4, one past the width.
  Grid2D<int> shifted({4, 3}, {1, 0});
  EXPECT_TRUE(shifted.InBounds({-1, 0}));
  EXPECT_FALSE(shifted.InBounds({3, 0}));
  shifted[Int2{-1, 0}] = 7;
  EXPECT_EQ(shifted.data[0], 7);
}

TEST(Room, IntersectIsAnOpenOverlap) {
  // Covers columns and rows 5 to 7. Its far edges lie at 8, so a rectangle that begins at 8
  // touches it without overlapping.
  const IntRect a{5, 5, 3, 3};
  struct Case {
    IntRect b;
    bool intersects;
  } cases[] = {
      {{8, 5, 2, 2}, false},  // touches the right edge
      {{7, 5, 2, 2}, true},   // shares a column
      {{5, 8, 3, 1}, false},  // touches the top edge
      {{2, 2, 3, 3}, false},  // touches a corner only
      {{3, 3, 3, 3}, true},   // overlaps a corner cell
      {{6, 6, 1, 1}, true},   // inside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Room::Intersect(a, c.b), c.intersects) << c.b.x << "," << c.b.y;
    // The order of the arguments must not matter.
    EXPECT_EQ(Room::Intersect(c.b, a), c.intersects) << c.b.x << "," << c.b.y;
  }
}

// Adding the same room again changes nothing. The list holds the room's address, so a linked room
// must not move while the link is in use.
TEST(Room, LinksEachRoomOnce) {
  Room a({1, 1}, {3, 3}, 0), b({6, 1}, {3, 3}, 1);
  a.AddLinkedRoom(b);
  a.AddLinkedRoom(b);
  ASSERT_EQ(a.LinkedRooms.size(), 1u);
  EXPECT_EQ(a.LinkedRooms[0], &b);
  EXPECT_EQ(a.Type, RoomType::Common);
}

// The slots are the location plus each offset: (10, 12), (12, 10), (10, 8) and (8, 10).
TEST(RoomPasses, UsesTheNearestSlotAndTheFirstOnTies) {
  const std::vector<Int2> offsets{{0, 2}, {2, 0}, {0, -2}, {-2, 0}};
  RoomPasses passes({10, 10}, offsets);
  // (12, 12) is as near to the north slot (10, 12) as to the east one (12, 10).
  EXPECT_EQ(passes.UseNearestPass({12, 12}), Int2(10, 12));
  EXPECT_TRUE(passes.IsUsed(0));
  EXPECT_EQ(passes.UseNearestPass({0, 9}), Int2(8, 10));
  // A used slot can be chosen again. The count is of different slots used, so three calls leave it
  // at 2.
  EXPECT_EQ(passes.UseNearestPass({11, 13}), Int2(10, 12));
  EXPECT_EQ(passes.PassCount(), 2);
  // Without slots there is no pass to return, and the result is empty.
  EXPECT_FALSE(RoomPasses({3, 3}, {}).UseNearestPass({0, 0}).has_value());
}

// One 3x3 room at (5, 5) in a 20x20 maze.
class PlacementTest : public ::testing::Test {
 protected:
  // Leaves the grid empty; a test that needs the room adds it, since the test of the maze's edges
  // must run without one.
  void SetUp() override {
    layout.SetConfig(MakeConfig({20, 20}, 5, {MakeTemplate("A", {3, 3}), MakeTemplate("B", {3, 3})}));
    layout.BeginGeneration(0);
  }
  MazeLayout layout;
};

TEST_F(PlacementTest, KeepsOneEmptyCellBetweenRoomsCornersIncluded) {
  layout.AddRoom({5, 5}, 1);
  struct Case {
    Int2 cell;
    bool fits;
  } cases[] = {
      {{9, 5}, true},                    // one empty column between
      {{8, 5}, false},                   // side by side
      {{5, 9}, true},                    // one empty row between
      {{5, 8}, false}, {{9, 9}, true},   // diagonal with a free corner cell
      {{8, 8}, false},                   // corners meet diagonally
      {{1, 1}, true},  {{2, 2}, false},  // corners meet diagonally at (4, 4)/(5, 5)
  };
  for (const Case& c : cases) EXPECT_EQ(layout.Fits({c.cell.x, c.cell.y, 3, 3}), c.fits) << c.cell.x << "," << c.cell.y;
}

TEST_F(PlacementTest, KeepsOneFreeLineAtTheLowEdgesAndTwoAtTheHighEdges) {
  // x + 3 must stay below 19; the same for y.
  for (int32_t v = 0; v <= 17; ++v) {
    // In a maze 20 wide, a room at 15 covers 15 to 17 and leaves 18 and 19 free; at 16 its end is
    // 19, which is no longer below 19.
    bool inside = v >= 1 && v <= 15;
    EXPECT_EQ(layout.Fits({v, 5, 3, 3}), inside) << "x " << v;
    EXPECT_EQ(layout.Fits({5, v, 3, 3}), inside) << "y " << v;
  }
}

TEST_F(PlacementTest, AddRoomMarksItsCellsAndTheStartRoom) {
  Room& room = layout.AddRoom({5, 5}, 0, RoomType::Start);
  EXPECT_EQ(layout.StartRoom(), &room);
  // The middle of the 3x3 room: 5 + 3 / 2 = 6 on each axis.
  EXPECT_EQ(room.Passes.Location(), Int2(6, 6));
  // Goes one cell beyond the room on every side to show that the border around it is not marked.
  for (int32_t x = 4; x <= 8; ++x)
    for (int32_t y = 4; y <= 8; ++y) {
      bool inside = x >= 5 && x <= 7 && y >= 5 && y <= 7;
      EXPECT_EQ(layout.GetCellType({x, y}), inside ? CellType::Room : CellType::None);
    }
  // Cells outside the maze read as empty, so callers may look past the edge.
  EXPECT_EQ(layout.GetCellType({-1, 3}), CellType::None);
  EXPECT_EQ(layout.GetCellType({20, 0}), CellType::None);
  // A cell is 4 world units wide, and the grid's y becomes the world's z.
  EXPECT_EQ(MazeLayout::WorldPosition({3, 5}), Vec3(12, 0, 20));
}

TEST(PlaceRooms, StopsAfterAThousandDraws) {
  // The start room can never fit, so every draw is a rejected (x, y) pair.
  MazeLayout layout;
  // An 8 wide room needs x of at least 1 and x + 8 below 9, which no x meets.
  layout.SetConfig(MakeConfig({10, 10}, 3, {MakeTemplate("Huge", {8, 8}), MakeTemplate("Small", {3, 3})}));
  layout.BeginGeneration(0);
  // Equal seeds give equal sequences, so the reference shows how many numbers PlaceRooms took from
  // its source.
  Random source(42), reference(42);
  layout.PlaceRooms(source);
  EXPECT_TRUE(layout.Rooms().empty());

  for (int i = 0; i < 999; ++i) reference.Range(0, 10), reference.Range(0, 10);
  Random oneShort = reference;
  reference.Range(0, 10), reference.Range(0, 10);
  // Copied before the next draw, so both comparisons look at the same number: it must match the
  // reference after 1000 pairs and differ from the one after 999.
  Random afterSource = source;
  EXPECT_EQ(source.Range(0, 1 << 30), reference.Range(0, 1 << 30));
  EXPECT_NE(afterSource.Range(0, 1 << 30), oneShort.Range(0, 1 << 30));
}

TEST(PlaceRooms, KeepsWhatFitsWhenMoreRoomsAreWantedThanTheGridHolds) {
  MazeLayout layout;
  // Each 3x3 room needs a free line beside it, so at most four fit along a side and 16 in all, far
  // below the 60 wanted.
  layout.SetConfig(MakeConfig({20, 20}, 60, {MakeTemplate("Start", {3, 3}), MakeTemplate("Small", {3, 3})}));
  Random source(7);
  auto generated = layout.Generate(source);
  ASSERT_TRUE(generated) << generated.Error();
  EXPECT_GE(layout.Rooms().size(), 3u);
  EXPECT_LT(layout.Rooms().size(), 60u);
}

TEST(PlaceRooms, PlacesTheSpecialRoomsFirstAndInOrder) {
  MazeConfig config = MakeConfig(
      {30, 30}, 8, {MakeTemplate("Start", {4, 4}), MakeTemplate("Second", {5, 3}), MakeTemplate("Common", {3, 3})});
  // Templates 0 and 1 are placed once each, in that order; the remaining rooms draw from the
  // templates after them.
  config.specialRoomsCount = 2;
  MazeLayout layout;
  layout.SetConfig(config);
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    Random source(seed);
    // Clears the rooms of the previous round. The placement itself varies only with the source.
    layout.BeginGeneration(0);
    layout.PlaceRooms(source);
    ASSERT_GE(layout.Rooms().size(), 2u);
    EXPECT_EQ(layout.Rooms()[0].templateIndex, 0);
    EXPECT_EQ(layout.Rooms()[0].Type, RoomType::Start);
    EXPECT_EQ(layout.Rooms()[1].templateIndex, 1);
    EXPECT_EQ(layout.Rooms()[1].Type, RoomType::Common);  // only the first special room is the start
    for (size_t i = 2; i < layout.Rooms().size(); ++i) EXPECT_EQ(layout.Rooms()[i].templateIndex, 2);
  }
}

}  // namespace
}  // namespace doz
