#include <gtest/gtest.h>

#include <array>
#include <glm/geometric.hpp>

#include "engine/App.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "tests/support/TestClient.h"

namespace doz {
namespace {

class NavTest : public ::testing::Test {
 protected:
  NavTest() {
    GameObject& root = app.CreateGameObject("maze");
    surface = &root.AddComponent<NavMeshSurface>();
    auto box = [&](glm::vec3 pos, glm::vec3 size) {
      GameObject& go = app.CreateGameObject("wall");
      go.transform().SetParent(&root.transform());
      go.transform().SetPosition(pos);
      go.AddComponent<BoxCollider>().SetSize(size);
    };
    // A 12 x 12 floor with walls that force a zig-zag from (-4, -4) to (4, 4).
    box({0, -0.5f, 0}, {12, 1, 12});
    box({0, 1, 6}, {12, 2, 0.2f});
    box({0, 1, -6}, {12, 2, 0.2f});
    box({6, 1, 0}, {0.2f, 2, 12});
    box({-6, 1, 0}, {0.2f, 2, 12});
    box({-1.5f, 1, -2}, {9, 2, 0.2f});  // open at the right end
    box({1.5f, 1, 2}, {9, 2, 0.2f});    // open at the left end
  }
  test::TestClient client{{.name = "nav", .fixedFrameTime = 0.02f}};
  App& app = client.app();
  NavMeshSurface* surface;
};

TEST_F(NavTest, BuildsAndSamplesOnlyNearTheMesh) {
  ASSERT_TRUE(surface->BuildNavMesh());
  NavMeshWorld& world = NavMeshWorld::Of(app);
  EXPECT_GT(world.PolygonCount(), 0);
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({-4, 0.5f, -4}, hit, 1.0f));
  EXPECT_NEAR(hit.position.x, -4, 0.2f);
  EXPECT_NEAR(hit.position.y, 0, 0.3f);
  EXPECT_LE(hit.distance, 1.0f);
  // Far outside the maze, and above it beyond the distance.
  EXPECT_FALSE(NavMesh::SamplePosition({30, 0, 30}, hit, 2.0f));
  EXPECT_FALSE(hit.hit);
  EXPECT_FALSE(NavMesh::SamplePosition({-4, 5, -4}, hit, 1.0f));
  // Rebuilding after the walls changed keeps working.
  ASSERT_TRUE(surface->BuildNavMesh());
  EXPECT_TRUE(NavMesh::SamplePosition({-4, 0.5f, -4}, hit, 1.0f));
}

// The path a bot plans: corners around both walls, each leg clear of them,
// ending at the goal; off-mesh ends give no path.
TEST_F(NavTest, PathGoesAroundTheWallsAndEndsAtTheGoal) {
  NavMeshPath path;
  EXPECT_FALSE(NavMesh::CalculatePath({-4, 0, -4}, {4, 0, 4}, path)) << "no mesh yet";
  ASSERT_TRUE(surface->BuildNavMesh());
  ASSERT_TRUE(NavMesh::CalculatePath({-4, 0, -4}, {4, 0, 4}, path));
  EXPECT_FALSE(path.partial);
  ASSERT_GE(path.corners.size(), 4u);
  EXPECT_NEAR(path.corners.front().x, -4, 0.3f);
  EXPECT_NEAR(path.corners.back().x, 4, 0.3f);
  EXPECT_NEAR(path.corners.back().z, 4, 0.3f);
  float length = 0;
  for (size_t i = 1; i < path.corners.size(); ++i) length += glm::distance(path.corners[i - 1], path.corners[i]);
  EXPECT_GT(length, 8.0f * 1.5f) << "the zig-zag, longer than straight";
  // The way crosses z = -2 at the right end and z = 2 at the left end, where the walls are open.
  bool crossedRight = false, crossedLeft = false;
  for (size_t i = 1; i < path.corners.size(); ++i) {
    glm::vec3 a = path.corners[i - 1], b = path.corners[i];
    auto xAt = [&](float z) { return a.x + (b.x - a.x) * (z - a.z) / (b.z - a.z); };
    if ((a.z - -2) * (b.z - -2) < 0) crossedRight = xAt(-2) > 3.0f;
    if ((a.z - 2) * (b.z - 2) < 0) crossedLeft = xAt(2) < -3.0f;
  }
  EXPECT_TRUE(crossedRight);
  EXPECT_TRUE(crossedLeft);
  EXPECT_FALSE(NavMesh::CalculatePath({-4, 0, -4}, {30, 0, 30}, path));
  EXPECT_TRUE(path.Empty());
}

TEST_F(NavTest, AgentCrossesTheMazeAndStopsWithinStoppingDistance) {
  GameObject& z = app.CreateGameObject("zombie");
  z.transform().SetPosition({-4, 0, -4});
  auto& agent = z.AddComponent<NavMeshAgent>();
  agent.SetSpeed(4);
  agent.SetRadius(0.4f);
  agent.SetStoppingDistance(0.5f);
  EXPECT_FALSE(agent.isOnNavMesh());  // no mesh yet
  ASSERT_TRUE(surface->BuildNavMesh());
  ASSERT_TRUE(agent.isOnNavMesh());

  glm::vec3 goal(4, 0, 4);
  ASSERT_TRUE(agent.SetDestination(goal));
  // What the zombie's "move point reached" reads.
  auto reached = [&] {
    if (agent.pathPending()) return false;
    if (agent.remainingDistance() > agent.stoppingDistance()) return false;
    return glm::dot(agent.velocity(), agent.velocity()) <= 0;
  };
  EXPECT_TRUE(agent.pathPending());
  EXPECT_FALSE(reached());
  app.Tick();
  EXPECT_FALSE(agent.pathPending());
  EXPECT_GT(agent.remainingDistance(), 8.0f * 1.5f);  // the zig-zag, longer than straight
  int frames = 0;
  while (!reached() && frames < 50 * 20) {
    app.Tick();
    ++frames;
  }
  ASSERT_TRUE(reached()) << "stuck at " << z.transform().position().x << "," << z.transform().position().z;
  glm::vec3 p = z.transform().position();
  EXPECT_LE(glm::length(glm::vec2(p.x - goal.x, p.z - goal.z)), 0.5f + 0.05f);
  EXPECT_GT(frames, 100);  // it walked, it did not jump
  // Asked again for the same goal every frame, as a chase does: it stays arrived.
  for (int i = 0; i < 5; ++i) {
    agent.SetDestination(goal);
    EXPECT_TRUE(reached());
    app.Tick();
  }
  // Stopped agents stay put.
  agent.SetIsStopped(true);
  agent.SetDestination({-4, 0, -4});
  for (int i = 0; i < 20; ++i) app.Tick();
  EXPECT_LE(glm::length(z.transform().position() - p), 0.05f);
}

TEST_F(NavTest, DisabledAgentLeavesTheCrowd) {
  ASSERT_TRUE(surface->BuildNavMesh());
  GameObject& z = app.CreateGameObject("zombie");
  z.transform().SetPosition({-4, 0, -4});
  auto& agent = z.AddComponent<NavMeshAgent>();
  ASSERT_TRUE(agent.isOnNavMesh());
  agent.SetEnabled(false);
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_FALSE(agent.SetDestination({4, 0, 4}));
  app.Tick();
  EXPECT_EQ(z.transform().position(), glm::vec3(-4, 0, -4));
}

}  // namespace
}  // namespace doz

namespace doz {
namespace {

// A perfect maze (depth-first carving) of n x n cells of 4 units: paths between
// far corners run through hundreds of polygons, more than the crowd keeps at once.
void PerfectMaze(App& app, GameObject& root, int n, int seed) {
  SeededRandom rnd(seed);
  std::vector<std::array<bool, 2>> wall(static_cast<size_t>(n * n), {true, true});
  std::vector<bool> seen(static_cast<size_t>(n * n), false);
  std::vector<glm::ivec2> stack{{0, 0}};
  seen[0] = true;
  while (!stack.empty()) {
    glm::ivec2 c = stack.back();
    std::vector<glm::ivec2> options;
    for (glm::ivec2 d : {glm::ivec2(1, 0), glm::ivec2(-1, 0), glm::ivec2(0, 1), glm::ivec2(0, -1)}) {
      glm::ivec2 m = c + d;
      if (m.x >= 0 && m.y >= 0 && m.x < n && m.y < n && !seen[static_cast<size_t>(m.y * n + m.x)]) options.push_back(m);
    }
    if (options.empty()) {
      stack.pop_back();
      continue;
    }
    glm::ivec2 m = options[static_cast<size_t>(rnd.Next(0, static_cast<int>(options.size())))];
    glm::ivec2 lo = glm::min(c, m);
    wall[static_cast<size_t>(lo.y * n + lo.x)][m.x != c.x ? 0 : 1] = false;
    seen[static_cast<size_t>(m.y * n + m.x)] = true;
    stack.push_back(m);
  }
  auto box = [&](glm::vec3 pos, glm::vec3 size) {
    GameObject& go = app.CreateGameObject("wall");
    go.transform().SetParent(&root.transform());
    go.transform().SetPosition(pos);
    go.AddComponent<BoxCollider>().SetSize(size);
  };
  box({n * 2.0f, -0.5f, n * 2.0f}, {n * 4.0f, 1, n * 4.0f});
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      const auto& w = wall[static_cast<size_t>(z * n + x)];
      if (w[0]) box({(x + 1) * 4.0f, 1.5f, (z + 0.5f) * 4.0f}, {0.2f, 3, 4});
      if (w[1]) box({(x + 0.5f) * 4.0f, 1.5f, (z + 1) * 4.0f}, {4, 3, 0.2f});
    }
  for (int i = 0; i < n; ++i) {
    box({0, 1.5f, (i + 0.5f) * 4.0f}, {0.2f, 3, 4});
    box({(i + 0.5f) * 4.0f, 1.5f, 0}, {4, 3, 0.2f});
  }
}

TEST(NavLongPathTest, AgentWalksAPathLongerThanTheCrowdKeeps) {
  test::TestClient client({.name = "nav", .fixedFrameTime = 0.02f});
  App& app = client.app();
  GameObject& root = app.CreateGameObject("maze");
  auto& surface = root.AddComponent<NavMeshSurface>();
  PerfectMaze(app, root, 24, 7);
  ASSERT_TRUE(surface.BuildNavMesh());
  GameObject& z = app.CreateGameObject("zombie");
  z.transform().SetPosition({2, 0, 2});
  auto& agent = z.AddComponent<NavMeshAgent>();
  agent.SetSpeed(25);
  agent.SetAcceleration(200);
  agent.SetStoppingDistance(0.5f);
  glm::vec3 goal(94, 0, 94);
  ASSERT_TRUE(agent.SetDestination(goal));
  int frames = 0;
  while (frames < 50 * 200 && !(agent.remainingDistance() <= 0.5f && !agent.pathPending())) {
    app.Tick();
    ++frames;
  }
  glm::vec3 p = z.transform().position();
  EXPECT_LE(glm::length(glm::vec2(p.x - goal.x, p.z - goal.z)), 0.6f) << p.x << "," << p.z << " after " << frames;
  EXPECT_EQ(agent.velocity(), glm::vec3(0))
      << agent.remainingDistance() << " pending " << agent.pathPending() << " hasPath " << agent.hasPath();
}

}  // namespace
}  // namespace doz
