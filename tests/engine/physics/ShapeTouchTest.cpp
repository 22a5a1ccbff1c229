/*
 * Checks ClassifyTouch, which sorts a pair of solids into Touching, Apart or Unsure within a given
 * band. The first test feeds it hand-placed pairs whose gaps can be worked out on paper, in both
 * argument orders. The second builds seeded random Bullet objects, turns them into solids with
 * SolidOf, and compares the decided answers with contactPairTest. Unsure is no failure there, but
 * the closing counts limit how often it may be given and require a mix of hits and misses.
 */
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/physics/ShapeTouch.h"

namespace doz {
namespace {

Solid Sphere(glm::vec3 c, float r) { return {.kind = Solid::Kind::Sphere, .center = c, .radius = r}; }
// The segment runs along local y, and halfHeight reaches from the centre to a cap's centre, so the
// tip lies at halfHeight + r. With 0.6 and 0.3 the tip is 0.9 out, which is why the lying capsule
// at x = 1.85 still enters a box face at x = 1. The default quaternion has w first and is the
// identity.
Solid Capsule(glm::vec3 c, float r, float halfHeight, glm::quat q = {1, 0, 0, 0}) {
  return {.kind = Solid::Kind::Capsule, .center = c, .rotation = q, .radius = r, .halfHeight = halfHeight};
}
Solid Box(glm::vec3 c, glm::vec3 half, glm::quat q = {1, 0, 0, 0}) {
  return {.kind = Solid::Kind::Box, .center = c, .rotation = q, .halfExtents = half};
}
// The axis may have any non-zero length, since angleAxis needs a unit vector and gets the
// normalized one.
glm::quat Turn(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

TEST(ShapeTouch, ClearCasesAreDecidedAndCloseOnesLeftToTheNarrowPhase) {
  const glm::quat lying = Turn(90, {0, 0, 1});  // a capsule along x
  const Solid unitBox = Box({0, 0, 0}, {1, 1, 1});
  // With a band of 0.01, the unit-diameter spheres at 1.005 leave a gap of 0.005 and must be
  // Unsure, while a gap of 0.1 is Apart. Crossed capsules of radius 0.2 touch below an axis
  // distance of 0.4, hence 0.35 and 0.45. For the boxes with an edge turned to a face the limit is
  // 0.5 + 0.707 = 1.207, between 1.1 and 1.3; for two crossing edges it is 1.414, between 1.3 and
  // 1.46.
  struct Case {
    const char* what;
    Solid a, b;
    Touch expected;
  } cases[] = {
      {"spheres overlapping", Sphere({0, 0, 0}, 0.5f), Sphere({0.9f, 0, 0}, 0.5f), Touch::Touching},
      {"spheres apart", Sphere({0, 0, 0}, 0.5f), Sphere({1.1f, 0, 0}, 0.5f), Touch::Apart},
      {"spheres within the band", Sphere({0, 0, 0}, 0.5f), Sphere({1.005f, 0, 0}, 0.5f), Touch::Unsure},
      {"capsule side against a sphere", Capsule({0, 0, 0}, 0.3f, 0.6f), Sphere({0.6f, 0.5f, 0}, 0.35f),
       Touch::Touching},
      {"capsule cap over a sphere", Capsule({0, 0, 0}, 0.3f, 0.6f), Sphere({0, 1.35f, 0}, 0.35f), Touch::Apart},
      {"crossed capsules", Capsule({0, 0, 0}, 0.2f, 1, lying), Capsule({0, 0, 0.35f}, 0.2f, 1), Touch::Touching},
      {"crossed capsules apart", Capsule({0, 0, 0}, 0.2f, 1, lying), Capsule({0, 0, 0.45f}, 0.2f, 1), Touch::Apart},
      {"capsule beside a box face", unitBox, Capsule({1.2f, 0, 0}, 0.3f, 0.6f), Touch::Touching},
      {"capsule off a box face", unitBox, Capsule({1.4f, 0, 0}, 0.3f, 0.6f), Touch::Apart},
      {"lying capsule's end at a box", unitBox, Capsule({1.85f, 0, 0}, 0.3f, 0.6f, lying), Touch::Touching},
      {"lying capsule's end off a box", unitBox, Capsule({2.0f, 0, 0}, 0.3f, 0.6f, lying), Touch::Apart},
      // Off a corner: 0.25 from each face but 0.35 from the corner itself.
      {"capsule off a box corner", unitBox, Capsule({1.25f, 1.25f + 0.6f, 1.25f}, 0.3f, 0.6f), Touch::Apart},
      {"capsule inside a room volume", Box({0, 2, 0}, {6, 2, 6}), Capsule({2, 1, -3}, 0.4f, 0.5f), Touch::Touching},
      {"sphere inside a turned box", Box({5, 0, 5}, {2, 0.2f, 0.2f}, Turn(30, {0, 1, 0})),
       Sphere(glm::vec3(5, 0, 5) + Turn(30, {0, 1, 0}) * glm::vec3(1.9f, 0, 0), 0.05f), Touch::Touching},
      {"boxes overlapping", unitBox, Box({1.9f, 0.5f, 0}, {1, 1, 1}), Touch::Touching},
      {"boxes apart", unitBox, Box({2.1f, 0, 0}, {1, 1, 1}), Touch::Apart},
      // Turned 45 degrees the second box reaches 0.707 towards the first.
      {"a turned box's edge at a face", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}),
       Box({1.1f, 0, 0}, {0.5f, 0.5f, 0.5f}, Turn(45, {0, 1, 0})), Touch::Touching},
      {"a turned box's edge off a face", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}),
       Box({1.3f, 0, 0}, {0.5f, 0.5f, 0.5f}, Turn(45, {0, 1, 0})), Touch::Apart},
      // Parted only across the two edges: every face axis overlaps.
      {"two boxes' edges crossing apart", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, Turn(45, {0, 0, 1})),
       Box({0, 1.46f, 0}, {0.5f, 0.5f, 0.5f}, Turn(45, {1, 0, 0})), Touch::Apart},
      {"two boxes' edges crossing into each other", Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, Turn(45, {0, 0, 1})),
       Box({0, 1.3f, 0}, {0.5f, 0.5f, 0.5f}, Turn(45, {1, 0, 0})), Touch::Touching},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ClassifyTouch(c.a, c.b, 0.01f), c.expected);
    // The swapped call covers mixed kinds, such as box and capsule, in both orders; the answer
    // must not depend on which comes first.
    EXPECT_EQ(ClassifyTouch(c.b, c.a, 0.01f), c.expected);
  }
}

// Against Bullet itself, on the objects the world makes: wherever the closed
// form decides, it must say what Bullet's narrow phase says, and it must
// decide nearly everything.
TEST(ShapeTouch, AgreesWithTheNarrowPhaseOnSeededRandomPairs) {
  // The declaration order matters: each later object keeps pointers to earlier ones, and
  // destruction runs in reverse, so the world goes first. No object is added to the world, because
  // contactPairTest needs only the pair and the dispatcher.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  // The seed fixes the engine's output, but the standard leaves the distribution's algorithm and
  // the order of constructor arguments open, so another toolchain may see other pairs.
  std::mt19937 rng(7);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  auto shape = [&]() -> std::unique_ptr<btCollisionShape> {
    switch (rng() % 3) {
      case 0: return std::make_unique<btBoxShape>(btVector3(uniform(0.1f, 2), uniform(0.1f, 2), uniform(0.1f, 2)));
      case 1: return std::make_unique<btSphereShape>(uniform(0.05f, 1));
      // Bullet takes the full distance between the cap centres here, so half heights run from 0 to
      // 0.8. Near 0 the capsule is almost a sphere.
      default: return std::make_unique<btCapsuleShape>(uniform(0.1f, 0.6f), uniform(0, 1.6f));
    }
  };
  auto place = [&](btCollisionObject& o, float spread) {
    glm::quat q = glm::normalize(glm::quat(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)));
    if (rng() % 4 == 0) q = glm::quat(1, 0, 0, 0);  // the maze's own pieces are mostly upright
    // glm's constructor takes w first and Bullet's takes it last. The shared offset of 20 and -30
    // keeps both objects away from the origin without changing their relative position.
    o.setWorldTransform(
        btTransform(btQuaternion(q.x, q.y, q.z, q.w),
                    btVector3(uniform(-spread, spread), uniform(-spread, spread) + 20, uniform(-spread, spread) - 30)));
  };
  struct TouchCallback : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      // Bullet can report a point whose distance is still positive, so a callback alone does not
      // mean contact. One point at or below zero sets the flag for the whole pair.
      if (cp.getDistance() <= 0) touching = true;
      return 0;
    }
  };
  int decided = 0, touching = 0, pairs = 3000;
  for (int i = 0; i < pairs; ++i) {
    // The shapes are declared before the objects, which hold raw pointers to them, and so outlive
    // them.
    auto sa = shape(), sb = shape();
    btCollisionObject a, b;
    a.setCollisionShape(sa.get());
    b.setCollisionShape(sb.get());
    place(a, 0.1f);
    // The first object stays near the middle and the second strays up to 2 on each axis, which
    // gives both overlapping and separate pairs.
    place(b, 2.0f);
    Solid solidA, solidB;
    // Set anew for each pair; the same variable goes through both SolidOf calls before
    // ClassifyTouch gets it.
    float band = 0.01f;
    if (!SolidOf(a, solidA, band) || !SolidOf(b, solidB, band)) continue;  // a box thinner than its rounding
    Touch t = ClassifyTouch(solidA, solidB, band);
    // Skipped pairs do not count as decided, so they weigh against the share demanded after the
    // loop.
    if (t == Touch::Unsure) continue;
    TouchCallback cb;
    world.contactPairTest(&a, &b, cb);
    ++decided;
    touching += cb.touching;
    ASSERT_EQ(t == Touch::Touching, cb.touching)
        << "pair " << i << " of shapes " << sa->getName() << " and " << sb->getName();
  }
  // More than 2400 of the 3000 pairs must be decided. If 2800 are, touching must lie strictly
  // between 560 and 2240, so an answer that is nearly constant cannot pass by agreeing with a
  // one-sided sample.
  EXPECT_GT(decided, pairs * 8 / 10);
  EXPECT_GT(touching, decided / 5);
  EXPECT_LT(touching, decided * 4 / 5);
}

}  // namespace
}  // namespace doz
