/*
 * Exercises the physics world through components on game objects: ray, sphere and overlap queries,
 * trigger callbacks, character movement, rigid bodies and joints, and one world per scene. The
 * fixture makes boxes in a test app, and the tests move transforms, tick in 0.02 s steps and
 * compare results with distances worked out from the shapes. Trigger callbacks are counted after a
 * Tick, while queries and character moves are also checked directly after the call.
 */
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/TestClient.h"

namespace doz {
namespace {

class PhysicsTest : public ::testing::Test {
 protected:
  // The position is the centre of the box, so a wall at z = 5 with depth 0.2 has its near face at
  // 4.9. The returned collider belongs to the new object, which tests reach through gameObject().
  BoxCollider& Box(glm::vec3 pos, glm::vec3 size, int layer = 0, const char* name = "box") {
    GameObject& go = app.CreateGameObject(name);
    go.SetLayer(layer);
    go.transform().SetPosition(pos);
    auto& b = go.AddComponent<BoxCollider>();
    b.SetSize(size);
    return b;
  }
  PhysicsWorld& World() { return PhysicsWorld::Of(app); }

  // Has to come before app, whose initializer calls client.app().
  test::TestClient client{{.name = "physics", .fixedFrameTime = 0.02f}};
  App& app = client.app();
};

TEST_F(PhysicsTest, RaycastGivesFirstHitAndMasksSkipLayers) {
  auto& near = Box({0, 1, 5}, {4, 2, 0.2f}, 8, "near");
  auto& far = Box({0, 1, 10}, {4, 2, 0.2f}, 9, "far");
  auto& sphere = app.CreateGameObject("ball").AddComponent<SphereCollider>();
  sphere.transform().SetPosition({0, 1, 15});
  sphere.gameObject().SetLayer(10);
  sphere.SetRadius(0.5f);

  // Distances run to the near surface: 5 - 0.1 = 4.9, 10 - 0.1 = 9.9, and 15 - 0.5 = 14.5 for the
  // sphere. Each mask drops the nearer layers, so the next object behind them must be found.
  struct Case {
    uint32_t mask;
    Collider* expected;
    float distance;
  } cases[] = {
      {AllLayers, &near, 4.9f},
      {LayerMask::Of(9) | LayerMask::Of(10), &far, 9.9f},
      {LayerMask::Of(10), &sphere, 14.5f},
      {LayerMask::Of(3), nullptr, 0},
  };
  for (const auto& c : cases) {
    RaycastHit hit;
    bool got = World().Raycast({0, 1, 0}, {0, 0, 1}, &hit, 100, c.mask);
    EXPECT_EQ(got, c.expected != nullptr) << c.mask;
    if (!got) continue;
    EXPECT_EQ(hit.collider, c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    // The normal faces back against the ray, which travels along +z.
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  }
  // Too short, and pointing away.
  EXPECT_FALSE(World().Raycast({0, 1, 0}, {0, 0, 1}, nullptr, 4.0f));
  EXPECT_FALSE(World().Raycast({0, 1, 0}, {0, 0, -1}, nullptr, 100.0f));
}

TEST_F(PhysicsTest, RaycastTriggersFollowTheQueryAndTheWorldSetting) {
  auto& wall = Box({0, 0, 8}, {2, 2, 2});
  // The zone's near face is at z = 3 and the wall's at z = 7, so the zone wins unless triggers are
  // left out.
  auto& zone = Box({0, 0, 4}, {2, 2, 2});
  zone.SetIsTrigger(true);
  RaycastHit hit;
  ASSERT_TRUE(World().Raycast({0, 0, 0}, {0, 0, 1}, &hit, 50));
  EXPECT_EQ(hit.collider, &zone);
  ASSERT_TRUE(World().Raycast({0, 0, 0}, {0, 0, 1}, &hit, 50, AllLayers, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider, &wall);
  // Applies to queries that do not say how to treat triggers, such as the next one.
  World().SetQueriesHitTriggers(false);
  ASSERT_TRUE(World().Raycast({0, 0, 0}, {0, 0, 1}, &hit, 50));
  EXPECT_EQ(hit.collider, &wall);
}

TEST_F(PhysicsTest, StaticGridMatchesWallsInEveryDirectionAndFollowsRemoval) {
  // A ring of walls around the origin; rays in many directions hit the ring.
  std::vector<BoxCollider*> walls;
  // Each side has 21 boxes, 2 units wide and 2 apart, so they meet edge to edge from -21 to 21 and
  // leave no gap for a ray.
  for (int i = -10; i <= 10; ++i) {
    walls.push_back(&Box({i * 2.0f, 1, 20}, {2, 2, 0.2f}));
    walls.push_back(&Box({i * 2.0f, 1, -20}, {2, 2, 0.2f}));
    walls.push_back(&Box({20, 1, i * 2.0f}, {0.2f, 2, 2}));
    walls.push_back(&Box({-20, 1, i * 2.0f}, {0.2f, 2, 2}));
  }
  for (int a = 0; a < 360; a += 7) {
    float r = a * Mathf::Deg2Rad;
    glm::vec3 dir(std::sin(r), 0, std::cos(r));
    RaycastHit hit;
    ASSERT_TRUE(World().Raycast({0.3f, 1, 0.1f}, dir, &hit, 100)) << a;
    // The inner faces lie 19.9 from the centre; dividing by a direction component gives the length
    // along the ray to that pair of sides, and the smaller result is the side hit first. The 1e-6
    // floor avoids a division by zero. At a = 0 the estimate is 19.9 and the real distance 19.8,
    // because the ray starts at z = 0.1; the 0.5 margin covers that offset.
    float toX = (20 - 0.1f) / std::max(std::abs(dir.x), 1e-6f);
    float toZ = (20 - 0.1f) / std::max(std::abs(dir.z), 1e-6f);
    float lo = std::min(toX, toZ) - 0.5f;
    EXPECT_GT(hit.distance, lo) << a;
    EXPECT_LT(hit.distance, std::min(toX, toZ) + 0.5f) << a;
  }
  // The first box pushed stands at (-20, 1, 20). The ray runs along the x = -20 side toward that
  // corner, where other boxes remain, so it must still hit something.
  walls[0]->gameObject().SetActive(false);
  RaycastHit hit;
  ASSERT_TRUE(World().Raycast({-20, 1, 0}, {0, 0, 1}, &hit, 40, AllLayers));
  EXPECT_NE(hit.collider, walls[0]);
}

// Counts the callbacks its own object receives. Putting one on the volume and one on the mover
// shows whether both sides are told.
struct Counter : Component, TriggerListener {
  int enters = 0, exits = 0;
  void OnTriggerEnter(Collider&) override { ++enters; }
  void OnTriggerExit(Collider&) override { ++exits; }
};

TEST_F(PhysicsTest, OneEnterAndOneLeavePerCrossingOnBothSides) {
  auto& zone = Box({0, 1, 5}, {2, 2, 2});
  zone.SetIsTrigger(true);
  auto& zoneCount = zone.gameObject().AddComponent<Counter>();
  GameObject& mover = app.CreateGameObject("mover");
  auto& moverCount = mover.AddComponent<Counter>();
  auto& ball = mover.AddComponent<SphereCollider>();
  ball.SetRadius(0.3f);
  mover.transform().SetPosition({0, 1, 0});
  for (int i = 0; i < 100; ++i) {  // 0 -> 10 units through the zone, and back
    // z rises from 0 to 10 and returns to 0.2. With radius 0.3 the ball overlaps the zone from 3.7
    // to 6.3, so steps of 0.2 cannot jump over it, and the two passes give two enters and two
    // exits.
    float z = i < 50 ? i * 0.2f : (100 - i) * 0.2f;
    mover.transform().SetPosition({0, 1, z});
    app.Tick();
  }
  EXPECT_EQ(zoneCount.enters, 2);
  EXPECT_EQ(zoneCount.exits, 2);
  EXPECT_EQ(moverCount.enters, 2);
  EXPECT_EQ(moverCount.exits, 2);
}

// Colliders that stand still keep their pose between steps; one that moves
// only through an ancestor, or a volume that moves to a standing collider,
// must still be seen where it went (by the volumes and by the queries).
TEST_F(PhysicsTest, MovesOfAncestorsAndOfVolumesReachTheTriggersAndQueries) {
  auto& zone = Box({0, 1, 5}, {2, 2, 2});
  zone.SetIsTrigger(true);
  auto& zoneCount = zone.gameObject().AddComponent<Counter>();
  GameObject& rig = app.CreateGameObject("rig");
  GameObject& arm = app.CreateGameObject("arm");
  GameObject& hand = app.CreateGameObject("hand");
  arm.transform().SetParent(&rig.transform());
  // The chain is rig, arm, hand. The hand's world position is the sum of the three offsets, as
  // nothing is rotated.
  hand.transform().SetParent(&arm.transform());
  hand.transform().SetLocalPosition({0, 1, 0});
  hand.SetLayer(8);
  auto& handCount = hand.AddComponent<Counter>();
  hand.AddComponent<SphereCollider>().SetRadius(0.3f);
  app.Tick();
  EXPECT_EQ(zoneCount.enters, 0);
  // The arm swings the hand into the volume: the hand's own Transform never changes.
  arm.transform().SetLocalPosition({0, 0, 5});
  app.Tick();
  EXPECT_EQ(zoneCount.enters, 1);
  EXPECT_EQ(handCount.enters, 1);
  // The overlap lasts, but enter is reported on the change, not on every step.
  for (int i = 0; i < 10; ++i) app.Tick();  // standing inside: no new calls
  EXPECT_EQ(zoneCount.enters, 1);
  EXPECT_EQ(zoneCount.exits, 0);
  RaycastHit hit;
  // Layer 8 holds only the hand; without the mask the zone, which also lies on the ray, could be
  // hit first. The sphere's near point is at 5 - 0.3 = 4.7, which is 9.7 from the start at -5.
  ASSERT_TRUE(World().Raycast({0, 1, -5}, {0, 0, 1}, &hit, 100, LayerMask::Of(8)));
  EXPECT_NEAR(hit.distance, 9.7f, 1e-3f);
  // The volume walks off while the hand stands, and the root carries the hand back in.
  zone.transform().SetPosition({0, 1, 20});
  app.Tick();
  EXPECT_EQ(zoneCount.exits, 1);
  EXPECT_EQ(handCount.exits, 1);
  // Rig 15 plus arm 5 puts the hand at z = 20, where the volume now stands. The ray then measures
  // 20 - 0.3 + 5 = 24.7.
  rig.transform().SetPosition({0, 0, 15});
  app.Tick();
  EXPECT_EQ(zoneCount.enters, 2);
  ASSERT_TRUE(World().Raycast({0, 1, -5}, {0, 0, 1}, &hit, 100, LayerMask::Of(8)));
  EXPECT_NEAR(hit.distance, 24.7f, 1e-3f);
}

TEST_F(PhysicsTest, DeactivatingInsideAVolumeTellsTheVolumeOnly) {
  auto& zone = Box({0, 1, 0}, {4, 2, 4});
  zone.SetIsTrigger(true);
  auto& zoneCount = zone.gameObject().AddComponent<Counter>();
  GameObject& mover = app.CreateGameObject("mover");
  auto& moverCount = mover.AddComponent<Counter>();
  mover.AddComponent<SphereCollider>();
  mover.transform().SetPosition({0, 1, 0});
  app.Tick();
  ASSERT_EQ(zoneCount.enters, 1);
  mover.SetActive(false);
  app.Tick();
  EXPECT_EQ(zoneCount.exits, 1);
  // The inactive object gets no exit call, so code on it must not count on one to balance its
  // enter.
  EXPECT_EQ(moverCount.exits, 0);
  mover.SetActive(true);
  app.Tick();
  // Coming back while still inside counts as a new enter on both sides.
  EXPECT_EQ(zoneCount.enters, 2);
  EXPECT_EQ(moverCount.enters, 2);
}

TEST_F(PhysicsTest, LayerMatrixStopsTriggerPairs) {
  // The mover stands at the centre of the zone, so only this switched-off layer pair keeps the
  // enter count at 0.
  PhysicsLayers::Of(app).SetCollision(8, 9, false);
  auto& zone = Box({0, 1, 0}, {4, 2, 4}, 8);
  zone.SetIsTrigger(true);
  auto& zoneCount = zone.gameObject().AddComponent<Counter>();
  GameObject& mover = app.CreateGameObject("mover");
  mover.SetLayer(9);
  mover.AddComponent<SphereCollider>();
  mover.transform().SetPosition({0, 1, 0});
  app.Tick();
  EXPECT_EQ(zoneCount.enters, 0);
}

TEST_F(PhysicsTest, SphereQueries) {
  auto& wall = Box({0, 1, 5}, {4, 2, 0.2f}, 8);
  auto& ball = app.CreateGameObject("ball").AddComponent<SphereCollider>();
  ball.transform().SetPosition({3, 1, 0});
  World().SyncTransforms();
  RaycastHit hit;
  ASSERT_TRUE(World().SphereCast({0, 1, 0}, 0.5f, {0, 0, 1}, &hit, 20));
  EXPECT_EQ(hit.collider, &wall);
  // The distance is how far the sphere's centre travels: the wall face at 4.9 less the radius 0.5.
  EXPECT_NEAR(hit.distance, 4.4f, 0.02f);
  EXPECT_FALSE(World().SphereCast({0, 1, 0}, 0.5f, {0, 0, 1}, &hit, 20, LayerMask::Of(3)));

  // The ball's centre is 1 unit away, within the radius, while the wall is more than 4 units off.
  auto near = World().OverlapSphere({2, 1, 0}, 1.6f);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0], &ball);
  // This sphere reaches z = 5.0, past the wall's face at 4.9; the one at z = 2 ends at 2.5. The
  // wall is on layer 8, so a mask of layer 0 misses it.
  EXPECT_TRUE(World().CheckSphere({0, 1, 4.5f}, 0.5f));
  EXPECT_FALSE(World().CheckSphere({0, 1, 4.5f}, 0.5f, LayerMask::Of(0)));
  EXPECT_FALSE(World().CheckSphere({0, 1, 2}, 0.5f));
}

class CharacterTest : public PhysicsTest {
 protected:
  // The floor's top is at y = 0. A height of 1.8 puts the feet 0.9 below the centre, so the player
  // starts 0.1 above the floor.
  CharacterTest() {
    Box({0, -0.5f, 0}, {40, 1, 40}, 0, "floor");
    GameObject& go = app.CreateGameObject("player");
    go.transform().SetPosition({0, 1.0f, 0});
    cc = &go.AddComponent<CharacterController>();
    cc->SetRadius(0.4f);
    cc->SetHeight(1.8f);
  }
  CharacterController* cc;
};

TEST_F(CharacterTest, StandsOnTheFloor) {
  for (int i = 0; i < 50; ++i) {
    // Move takes a displacement, not a velocity, so speeds are multiplied by the 0.02 s step here
    // and below.
    cc->Move({0, -9.81f * 0.02f, 0});
    app.Tick();
  }
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(cc->transform().position().y, 0.9f, 0.05f);
  cc->Move({0.1f, 0, 0});
  // Grounding comes from the latest Move: a purely sideways one does not press on the floor, so it
  // clears the flag. Callers that need it must keep a downward part in each move.
  EXPECT_FALSE(cc->isGrounded());
}

TEST_F(CharacterTest, SlidesAlongAWallAndDoesNotTunnelAtSpeed) {
  Box({0, 1, 2}, {10, 2, 0.2f}, 0, "wall");
  // Straight at the thin wall at 14 units/s for two seconds.
  for (int i = 0; i < 100; ++i) {
    // Each move covers 0.28 units, more than the wall's 0.2 depth, so testing end positions alone
    // could miss the wall. The small downward part keeps the player on the floor.
    cc->Move(glm::vec3(0, -0.2f, 14) * 0.02f);
    app.Tick();
  }
  glm::vec3 p = cc->transform().position();
  // The centre can get no further than the near face at 1.9 less the radius 0.4, so 1.5 plus a
  // little slack.
  EXPECT_LT(p.z, 2 - 0.1f - 0.4f + 0.01f);
  EXPECT_GT(p.z, 1.3f);
  // At 45 degrees into the wall: the x part goes on, z stays put.
  float x0 = p.x;
  // Without the wall, 25 moves of 0.08 would carry the player 2 units in x; sliding must keep at
  // least 1.5 of them.
  for (int i = 0; i < 25; ++i) {
    cc->Move(glm::vec3(4, -0.2f, 4) * 0.02f);
    app.Tick();
  }
  p = cc->transform().position();
  EXPECT_GT(p.x - x0, 1.5f);
  EXPECT_LT(p.z, 2 - 0.1f - 0.4f + 0.01f);
}

TEST_F(CharacterTest, DetectCollisionsSwitchLetsItPassOtherMovers) {
  GameObject& other = app.CreateGameObject("other");
  other.transform().SetPosition({0, 1.0f, 2});
  auto& occ = other.AddComponent<CharacterController>();
  occ.SetRadius(0.4f);
  app.Tick();
  // Two radii of 0.4 stop the centre near z = 1.2, short of the other character at 2. With
  // detection off, the same move goes through and ends near 4.2.
  cc->Move({0, 0, 3});
  EXPECT_LT(cc->transform().position().z, 1.3f);
  cc->SetDetectCollisions(false);
  cc->Move({0, 0, 3});
  EXPECT_GT(cc->transform().position().z, 3.5f);
}

TEST_F(PhysicsTest, RigidbodyFallsAndExplosionPushesAway) {
  Box({0, -0.5f, 0}, {40, 1, 40}, 0, "floor");
  GameObject& go = app.CreateGameObject("bone");
  go.transform().SetPosition({0, 3, 0});
  go.AddComponent<SphereCollider>().SetRadius(0.25f);
  auto& rb = go.AddComponent<Rigidbody>();
  // While kinematic, the body ignores gravity and moves only when told to; MovePosition takes
  // effect by the next tick.
  rb.SetIsKinematic(true);
  for (int i = 0; i < 10; ++i) app.Tick();
  EXPECT_NEAR(go.transform().position().y, 3, 1e-4f);
  rb.MovePosition({0, 2, 0});
  app.Tick();
  EXPECT_NEAR(go.transform().position().y, 2, 1e-4f);

  rb.SetIsKinematic(false);
  for (int i = 0; i < 100; ++i) app.Tick();
  // At rest the sphere's centre is one radius above the floor.
  EXPECT_NEAR(go.transform().position().y, 0.25f, 0.05f);

  // The blast is centred one unit away on the +z side, so the push is toward -z. The velocity
  // changes within the call, before a step runs.
  rb.AddExplosionForce(20, go.transform().position() + glm::vec3(0, 0, 1), 10, 0, ForceMode::Impulse);
  EXPECT_LT(rb.velocity().z, -1.0f);
  app.Tick();
  EXPECT_LT(go.transform().position().z, 0);
  // Out of range: nothing.
  glm::vec3 v = rb.velocity();
  // Twenty units away is beyond the blast radius of 10.
  rb.AddExplosionForce(20, go.transform().position() + glm::vec3(0, 0, 20), 10, 0, ForceMode::Impulse);
  EXPECT_NEAR(glm::length(rb.velocity() - v), 0, 1e-4f);
}

TEST_F(PhysicsTest, JointHoldsABoneToItsParentAcrossKinematicSwitches) {
  Box({0, -0.5f, 0}, {40, 1, 40}, 0, "floor");
  auto bone = [&](const char* name, glm::vec3 pos, Transform* parent) -> Rigidbody& {
    GameObject& go = app.CreateGameObject(name);
    if (parent) go.transform().SetParent(parent);
    // Set after the parent, so that the given position is in world space and the hierarchy does
    // not shift it.
    go.transform().SetPosition(pos);
    go.AddComponent<SphereCollider>().SetRadius(0.2f);
    auto& rb = go.AddComponent<Rigidbody>();
    // Bones start held, so nothing falls before the joint is connected.
    rb.SetIsKinematic(true);
    return rb;
  };
  Rigidbody& hip = bone("hip", {0, 4, 0}, nullptr);
  Rigidbody& knee = bone("knee", {0, 3, 0}, &hip.transform());
  auto& joint = knee.gameObject().AddComponent<CharacterJoint>();
  joint.SetConnectedBody(&hip);
  joint.SetAnchor({0, 1, 0});  // at the hip
  app.Tick();
  knee.SetIsKinematic(false);  // the hip stays held: the knee hangs from it
  for (int i = 0; i < 100; ++i) app.Tick();
  glm::vec3 p = knee.transform().position();
  // One unit is the starting gap between hip at y = 4 and knee at y = 3, which the joint must
  // keep.
  EXPECT_NEAR(glm::length(p - hip.transform().position()), 1.0f, 0.05f);
  EXPECT_NEAR(p.y, 3.0f, 0.05f);
  hip.SetIsKinematic(false);  // now both fall, still one apart
  // Three seconds let both bones reach the floor; the looser 0.1 tolerance allows for the landing.
  for (int i = 0; i < 150; ++i) app.Tick();
  EXPECT_LT(hip.transform().position().y, 1.5f);
  EXPECT_NEAR(glm::length(knee.transform().position() - hip.transform().position()), 1.0f, 0.1f);
}

TEST(PhysicsSceneTest, EachSceneHasItsOwnWorld) {
  App app(AppConfig{.name = "scenes", .seed = 1});
  app.SetFixedFrameTime(0.02f);
  app.Scenes().Register("Menu", [](App& a, Scene&) {
    GameObject& wall = a.CreateGameObject("menu wall");
    wall.transform().SetPosition({0, 0, 5});
    wall.AddComponent<BoxCollider>();
  });
  app.Scenes().Register("Maze", [](App&, Scene&) {});
  app.Scenes().LoadScene("Menu");
  app.Tick();
  {
    // The static Physics calls work on the current app, which this scope sets. It ends before the
    // next scene is loaded.
    App::CurrentScope scope(app);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, nullptr, 10));
    EXPECT_EQ(PhysicsWorld::Of(app).ColliderCount(), 1u);
  }
  // A kept object's collider moves on to the next scene's world.
  {
    App::CurrentScope scope(app);
    GameObject& kept = app.CreateGameObject("kept");
    kept.transform().SetPosition({0, 0, -5});
    kept.AddComponent<SphereCollider>();
    app.DontDestroyOnLoad(kept);
  }
  app.Scenes().LoadScene("Maze");
  app.Tick();
  App::CurrentScope scope(app);
  // The menu's wall is gone together with its scene.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, nullptr, 10));
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, nullptr, 10));
  // The one collider left is the kept sphere: it was carried over once and nothing of the menu
  // came with it.
  EXPECT_EQ(PhysicsWorld::Of(app).ColliderCount(), 1u);
}

}  // namespace
}  // namespace doz
