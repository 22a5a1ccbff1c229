// Triangulation, edges and the hallway graph.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <set>

#include "MazeTestUtil.h"
#include "engine/Logger.h"
#include "maze/Delaunay2D.h"
#include "maze/Prim.h"

namespace doz {
namespace {

using Vertex = Graphs::Vertex<>;

// Vertices with stable addresses for the graph code, which works on vertex pointers. The list
// points into this object's own storage, so a copy would still point at the source's vertices; the
// test cases therefore build their Points in place.
struct Points {
  explicit Points(std::initializer_list<std::pair<float, float>> xy) {
    for (auto [x, y] : xy) list.push_back(&storage.emplace_back(Vec3(x, y, 0)));
  }
  // A deque, because emplace_back leaves the existing elements where they are. A vector could
  // reallocate while it grows and leave the pointers in the list dangling.
  std::deque<Vertex> storage;
  std::vector<Vertex*> list;
};

// For n points with h of them on the hull, a full triangulation has 2n - 2 - h triangles and 3n -
// 3 - h edges: the rectangle, with n = 4 and h = 4, gives 2 and 5. Fewer than three points, or
// points on one line, give no triangle and so no edge.
TEST(Delaunay2D, TriangleAndEdgeCounts) {
  struct Case {
    const char* name;
    Points points;
    size_t triangles, edges;
  } cases[] = {
      {"three points", Points{{0, 0}, {8, 0}, {2, 6}}, 1, 3},
      {"rectangle corners", Points{{0, 0}, {8, 0}, {0, 4}, {8, 4}}, 2, 5},
      {"two points", Points{{0, 0}, {8, 4}}, 0, 0},
      {"one line", Points{{0, 0}, {4, 2}, {8, 4}, {16, 8}}, 0, 0},
      {"one point", Points{{3, 3}}, 0, 0},
  };
  for (Case& c : cases) {
    Delaunay2D d = Delaunay2D::Triangulate(c.points.list);
    EXPECT_EQ(d.Triangles.size(), c.triangles) << c.name;
    EXPECT_EQ(d.Edges.size(), c.edges) << c.name;
    // Compares pointers, so the input vertices must come back as the same objects in the same
    // order, with none of the super-triangle's among them.
    EXPECT_EQ(d.Vertices, c.points.list) << c.name;
    for (const auto& e : d.Edges) {
      // Every edge joins two input vertices, never the super-triangle.
      EXPECT_NE(std::find(c.points.list.begin(), c.points.list.end(), e.U), c.points.list.end()) << c.name;
      EXPECT_NE(std::find(c.points.list.begin(), c.points.list.end(), e.V), c.points.list.end()) << c.name;
    }
  }
  // Empty input is valid and gives an empty result.
  EXPECT_TRUE(Delaunay2D::Triangulate({}).Edges.empty());
}

// Neighbouring triangles share a side, which would be listed twice if it were not filtered. Edge
// equality ignores direction, so a reversed copy would be caught here too.
TEST(Delaunay2D, EdgesAreUniqueByTheirVertexObjects) {
  Points p{{0, 0}, {8, 0}, {0, 4}, {8, 4}, {4, 9}};
  Delaunay2D d = Delaunay2D::Triangulate(p.list);
  for (size_t i = 0; i < d.Edges.size(); ++i)
    for (size_t j = i + 1; j < d.Edges.size(); ++j) EXPECT_FALSE(d.Edges[i] == d.Edges[j]);
}

// Two vertices at (1, 2, 0) are equal by position and hash alike, yet edges built on them differ,
// because edge equality looks at the addresses. Rooms are told apart by vertex object, not by
// coordinates.
TEST(Edges, CompareVertexObjectsNotPositions) {
  Vertex a(Vec3(1, 2, 0)), b(Vec3(5, 2, 0)), twinOfA(Vec3(1, 2, 0));
  EXPECT_TRUE(a.Equals(twinOfA));
  EXPECT_EQ(a.GetHashCode(), twinOfA.GetHashCode());

  EXPECT_TRUE(Graphs::Edge(&a, &b) == Graphs::Edge(&b, &a));
  EXPECT_FALSE(Graphs::Edge(&a, &b) == Graphs::Edge(&twinOfA, &b));
  // Edges that compare equal in either direction must also hash alike, or a hash container would
  // keep both.
  EXPECT_EQ(Graphs::Edge(&a, &b).GetHashCode(), Graphs::Edge(&b, &a).GetHashCode());

  EXPECT_TRUE(Delaunay2D::Edge(&a, &b) == Delaunay2D::Edge(&b, &a));
  EXPECT_FALSE(Delaunay2D::Edge(&a, &b) == Delaunay2D::Edge(&twinOfA, &b));
  // AlmostEqual is the comparison by position: the second edge is reversed and uses the twin, and
  // still matches.
  EXPECT_TRUE(Delaunay2D::Edge::AlmostEqual(Delaunay2D::Edge(&a, &b), Delaunay2D::Edge(&b, &twinOfA)));

  EXPECT_TRUE(Prim::Edge(&a, &b) == Prim::Edge(&b, &a));
  EXPECT_FALSE(Prim::Edge(&a, &b) == Prim::Edge(&twinOfA, &b));
  // The base's test accepts an edge from a vertex to itself; the tree's does not.
  EXPECT_TRUE(Graphs::Edge(&a, &a) == Graphs::Edge(&a, &b));
  EXPECT_FALSE(Prim::Edge(&a, &a) == Prim::Edge(&a, &b));
  // From (1, 2) to (5, 2) the length is 4.
  EXPECT_FLOAT_EQ(Prim::Edge(&a, &b).Distance, 4.0f);
}

// The next float above 3.5 already counts as different, so the comparison forgives no rounding
// error.
TEST(Delaunay2D, AlmostEqualIsExactForFloats) {
  EXPECT_TRUE(Delaunay2D::AlmostEqual(0.0f, 0.0f));
  EXPECT_TRUE(Delaunay2D::AlmostEqual(3.5f, 3.5f));
  EXPECT_FALSE(Delaunay2D::AlmostEqual(3.5f, std::nextafter(3.5f, 4.0f)));
}

// Both a-b and a-c have length 4, while b-c is about 5.66. Starting from a, the order of the input
// list alone decides which of the two equal edges is taken first.
TEST(Prim, TiesGoToTheEarlierEdge) {
  Vertex a(Vec3(0, 0, 0)), b(Vec3(4, 0, 0)), c(Vec3(0, 4, 0));
  Prim::Edge ab(&a, &b), ac(&a, &c), bc(&b, &c);
  auto tree = Prim::MinimumSpanningTree({ab, ac, bc}, &a);
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_TRUE(tree[0] == ab);
  EXPECT_TRUE(tree[1] == ac);  // bc joins two tree vertices and never qualifies

  tree = Prim::MinimumSpanningTree({bc, ac, ab}, &a);
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_TRUE(tree[0] == ac);
  EXPECT_TRUE(tree[1] == ab);
}

// The edge c-d comes first in the list but touches no vertex reached from b, so it never
// qualifies. The tree ends with what it could reach instead of failing.
TEST(Prim, SpansOnlyTheStartsComponent) {
  Vertex a(Vec3(0, 0, 0)), b(Vec3(4, 0, 0)), c(Vec3(20, 0, 0)), d(Vec3(24, 0, 0));
  auto tree = Prim::MinimumSpanningTree({Prim::Edge(&c, &d), Prim::Edge(&a, &b)}, &b);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_TRUE(tree[0] == Prim::Edge(&a, &b));
}

// Four rooms whose centres are not on one circle: five triangle edges, three
// in the tree, two left for the quarter draw.
class HallwayGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layout.SetConfig(
        test::MakeConfig({40, 40}, 4, {test::MakeTemplate("Start", {3, 3}), test::MakeTemplate("R", {3, 3})}));
  }
  // Places the rooms by hand so that between calls only the seed of the hallway draw changes. The
  // order matters: rooms first, then the triangulation, then the hallways chosen from its edges. A
  // failed ASSERT returns from Build only, not from the calling test.
  void Build(int32_t seed) {
    layout.BeginGeneration(seed);
    layout.AddRoom({2, 2}, 0, RoomType::Start);
    layout.AddRoom({20, 3}, 1);
    layout.AddRoom({4, 18}, 1);
    layout.AddRoom({25, 25}, 1);
    ASSERT_TRUE(layout.Triangulate());
    auto created = layout.CreateHallways();
    ASSERT_TRUE(created) << created.Error();
  }
  MazeLayout layout;
};

TEST_F(HallwayGraphTest, AddsEachOtherEdgeWhenTheSeededDrawIsBelowAQuarter) {
  int added = 0, offered = 0;
  for (int32_t seed = 0; seed < 400; ++seed) {
    Build(seed);
    const auto& edges = layout.Triangulation().Edges;
    ASSERT_EQ(edges.size(), 5u);
    ASSERT_EQ(layout.TreeEdgeCount(), 3);
    const auto& selected = layout.SelectedEdges();
    // Replay the seeded generator: one draw per non-tree edge, in edge order.
    SeededRandom replay(seed);
    // The selected edges begin with the three tree edges; the extra ones follow in triangulation
    // order.
    std::vector<Prim::Edge> expected(selected.begin(), selected.begin() + 3);
    for (const auto& e : edges) {
      // The triangulation has its own edge type, so each edge is rebuilt as the tree's type before
      // the two are compared.
      Prim::Edge edge(e.U, e.V);
      // A tree edge uses up no draw. Drawing for it here would shift every later number and break
      // the replay.
      if (std::find(selected.begin(), selected.begin() + 3, edge) != selected.begin() + 3) continue;
      ++offered;
      if (replay.NextDouble() < 0.25) expected.push_back(edge);
    }
    ASSERT_EQ(selected.size(), expected.size()) << "seed " << seed;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(selected[i] == expected[i]) << "seed " << seed;
    added += static_cast<int>(selected.size()) - 3;
  }
  // Each of the 400 seeds offers the 5 - 3 = 2 edges outside the tree.
  EXPECT_EQ(offered, 800);
  // With 800 draws at a quarter the standard deviation is about 0.015, so the tolerance is a
  // little over three of them. The seeds are fixed, so the result does not vary between runs.
  EXPECT_NEAR(added / 800.0, 0.25, 0.05);
}

TEST_F(HallwayGraphTest, TreeStartsAtTheFirstEdgeAndSpansEveryRoom) {
  Build(1);
  const auto& tree = layout.SelectedEdges();
  std::set<const Room*> reached;
  for (int i = 0; i < layout.TreeEdgeCount(); ++i) {
    reached.insert(&MazeLayout::RoomOf(tree[static_cast<size_t>(i)].U));
    reached.insert(&MazeLayout::RoomOf(tree[static_cast<size_t>(i)].V));
  }
  // Three edges that reach four different rooms can hold no cycle, so this proves a spanning tree.
  EXPECT_EQ(reached.size(), 4u);
  const auto& first = layout.Triangulation().Edges[0];
  // The tree grows from the U end of the first triangulation edge, so its first edge must touch
  // that very vertex object.
  EXPECT_TRUE(tree[0].U == first.U || tree[0].V == first.U);
}

// The two steps fail at different points: without rooms Triangulate reports the error, while with
// one to three rooms in a row it succeeds without a triangle and CreateHallways reports it.
TEST(HallwayGraph, TooFewOrCollinearRoomsAreAnErrorNotACrash) {
  MazeLayout layout;
  layout.SetConfig(
      test::MakeConfig({60, 20}, 3, {test::MakeTemplate("Start", {3, 3}), test::MakeTemplate("R", {3, 3})}));
  layout.BeginGeneration(0);
  auto triangulated = layout.Triangulate();
  EXPECT_FALSE(triangulated);
  EXPECT_NE(triangulated.Error().find("no room"), std::string::npos);

  // The rooms stand at x = 2, 8 and 14 with the same y and size, so even three of them lie on one
  // line.
  for (int rooms : {1, 2, 3}) {
    layout.BeginGeneration(0);
    for (int i = 0; i < rooms; ++i)
      layout.AddRoom({2 + 6 * i, 5}, i == 0 ? 0 : 1, i == 0 ? RoomType::Start : RoomType::Common);
    ASSERT_TRUE(layout.Triangulate());
    auto created = layout.CreateHallways();
    EXPECT_FALSE(created) << rooms;
    EXPECT_NE(created.Error().find("at least three rooms not on one line"), std::string::npos);
    EXPECT_TRUE(layout.SelectedEdges().empty());
  }
}

TEST(Delaunay2D, APointOnTheCircumcircleCountsAsInside) {
  // The fourth corner lies on the circle of the first three, so their
  // triangle is replaced and the diagonal runs from the fourth corner.
  Points p{{0, 0}, {8, 0}, {0, 4}, {8, 4}};
  Delaunay2D d = Delaunay2D::Triangulate(p.list);
  // The points' indexes give the two diagonals: 1 and 2 are (8,0)-(0,4), 0 and 3 are (0,0)-(8,4).
  Delaunay2D::Edge diagonal(p.list[1], p.list[2]), other(p.list[0], p.list[3]);
  bool hasDiagonal = std::find(d.Edges.begin(), d.Edges.end(), diagonal) != d.Edges.end();
  bool hasOther = std::find(d.Edges.begin(), d.Edges.end(), other) != d.Edges.end();
  // They cross, so a valid triangulation holds exactly one of them.
  EXPECT_NE(hasDiagonal, hasOther);
  EXPECT_TRUE(hasOther) << "diagonal (8,0)-(0,4) kept";
}

// Rooms the triangulation leaves out are joined to their nearest room: every
// room of the layout can be reached from the start room.
TEST(HallwayGraph, ARoomInNoTriangleIsJoinedToItsNearestRoomAndEveryRoomIsReachable) {
  // The cell is the room's low corner; its size comes from the template at templateIndex. The
  // first entry of each case is the start room.
  struct Placed {
    Int2 cell;
    int32_t templateIndex;
  };
  struct Case {
    const char* what;
    Int2 size;
    std::vector<RoomTemplate> templates;
    std::vector<Placed> rooms;
    // An index into rooms, or SIZE_MAX when the case names no particular room.
    size_t lonely;  // the room the triangulation leaves out
  };
  const std::vector<Case> cases = {
      // Nearly on one line in a narrow maze: the leftmost centre ends up only
      // in triangles of the super-triangle.
      {"narrow",
       {30, 12},
       {test::MakeTemplate("S", {5, 5}), test::MakeTemplate("A", {6, 4}), test::MakeTemplate("B", {3, 3}),
        test::MakeTemplate("C", {3, 5})},
       {{{9, 1}, 0}, {{18, 1}, 1}, {{25, 3}, 2}, {{7, 7}, 2}, {{17, 6}, 1}, {{2, 4}, 3}},
       5},
      // The production maze a bot match drew ("dozivaduv-sim --seed 200199"):
      // a hull room whose triangles all touched the super-triangle.
      {"sim seed 200199",
       {60, 60},
       {test::MakeTemplate("T0", {5, 5}), test::MakeTemplate("T1", {3, 3}), test::MakeTemplate("T2", {4, 4}),
        test::MakeTemplate("T3", {5, 5}), test::MakeTemplate("T4", {6, 6}), test::MakeTemplate("T5", {3, 5}),
        test::MakeTemplate("T6", {6, 4})},
       {{{32, 5}, 0},
        {{3, 9}, 1},
        {{51, 47}, 3},
        {{19, 21}, 3},
        {{27, 41}, 6},
        {{15, 21}, 5},
        {{48, 37}, 4},
        {{51, 22}, 3},
        {{40, 4}, 2},
        {{28, 29}, 6},
        {{8, 15}, 1},
        {{36, 11}, 6},
        {{46, 28}, 1},
        {{38, 30}, 4},
        {{39, 49}, 1}},
       SIZE_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The layout writes to this log, so the test can check that no room was reported as unjoined.
    Logger log("maze-test", false);
    MazeLayout layout(nullptr, &log);
    layout.SetConfig(test::MakeConfig(c.size, static_cast<int32_t>(c.rooms.size()), c.templates));
    layout.BeginGeneration(0);
    for (size_t i = 0; i < c.rooms.size(); ++i)
      layout.AddRoom(c.rooms[i].cell, c.rooms[i].templateIndex, i == 0 ? RoomType::Start : RoomType::Common);
    ASSERT_TRUE(layout.Triangulate());
    ASSERT_TRUE(layout.CreateHallways());
    layout.PathfindHallways();
    EXPECT_GE(layout.JoinedByNearestCount(), 1) << "the triangulation left a room out";
    EXPECT_EQ(layout.UnjoinedRoomCount(), 0);
    EXPECT_FALSE(log.Contains("joined to no other room"));
    if (c.lonely != SIZE_MAX) {
      EXPECT_FALSE(layout.Rooms()[c.lonely].LinkedRooms.empty());
    }
    // Every room is reached from the start over the links (and so over hallways).
    std::set<const Room*> seen{&layout.Rooms()[0]};
    std::vector<const Room*> open{&layout.Rooms()[0]};
    while (!open.empty()) {
      const Room* r = open.back();
      open.pop_back();
      // The insert succeeds only the first time a room is met, so each room is opened once and the
      // walk ends even where the links form a cycle.
      for (const Room* next : r->LinkedRooms)
        if (seen.insert(next).second) open.push_back(next);
    }
    EXPECT_EQ(seen.size(), layout.Rooms().size());
  }
}

}  // namespace
}  // namespace doz
