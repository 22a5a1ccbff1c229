/*
 * Checks the seeded random generators, the rotation and scalar helpers and the filter for resource
 * names by direct calls with fixed inputs. The seeds are constants, so the statistical bounds
 * judge the same draws on each run.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/Mathf.h"
#include "engine/Random.h"
#include "engine/Resources.h"

namespace doz {
namespace {

TEST(Random, SameSeedGivesTheSameKnownSequenceEverywhere) {
  // Pinned values: a change here changes every seeded maze.
  Random r(42);
  std::vector<int32_t> got;
  for (int i = 0; i < 6; ++i) got.push_back(r.Range(0, 1000));
  Random again(42);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(again.Range(0, 1000), got[static_cast<size_t>(i)]);
  RandomCore core(42);
  EXPECT_EQ(core.NextU32(), 1776835114u);
  SeededRandom s(7);
  double d = s.NextDouble();
  EXPECT_GE(d, 0.0);
  EXPECT_LT(d, 1.0);
}

TEST(Random, RangesKeepTheirEnds) {
  Random r(3);
  std::map<int, int> counts;
  for (int i = 0; i < 20000; ++i) {
    int v = r.Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    ++counts[v];
  }
  // The upper end is excluded, so the values are -2, -1, 0, 1 and 2.
  EXPECT_EQ(counts.size(), 5u);
  // 20000 draws over 5 values average 4000 each with a standard deviation near 57, so 300 leaves
  // about five deviations.
  for (auto& [v, n] : counts) EXPECT_NEAR(n, 4000, 300) << v;
  // An empty or reversed range gives its lower end.
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(5, 4), 5);
  for (int i = 0; i < 1000; ++i) {
    float f = r.Range(1.0f, 4.0f);
    ASSERT_GE(f, 1.0f);
    ASSERT_LE(f, 4.0f);
    float u = r.Value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
}

TEST(Mathf, RotationConventions) {
  using namespace Mathf;
  glm::vec3 f = Rotation::Euler(0, 90, 0) * Forward;
  EXPECT_NEAR(f.x, 1, 1e-5f);
  glm::vec3 down = Rotation::Euler(90, 0, 0) * Forward;
  EXPECT_NEAR(down.y, -1, 1e-5f);
  EXPECT_NEAR(SignedAngle(Forward, Right, Up), 90, 1e-3f);
  EXPECT_NEAR(SignedAngle(Right, Forward, Up), -90, 1e-3f);
  // The direction need not have unit length: {1, 0, 1} lies midway between Forward and Right.
  Quat q = Rotation::LookRotation({1, 0, 1});
  EXPECT_NEAR(Rotation::EulerAngles(q).y, 45, 1e-3f);
  glm::vec3 e = Rotation::EulerAngles(Rotation::Euler(20, 30, 40));
  EXPECT_NEAR(e.x, 20, 1e-3f);
  EXPECT_NEAR(e.y, 30, 1e-3f);
  EXPECT_NEAR(e.z, 40, 1e-3f);
  EXPECT_NEAR(Rotation::Angle(Rotation::Slerp(Rotation::Identity(), Rotation::Euler(0, 90, 0), 2.0f),
                              Rotation::Euler(0, 90, 0)),
              0, 1e-2f);  // t is clamped
}

TEST(Mathf, ScalarHelpers) {
  using namespace Mathf;
  EXPECT_EQ(Lerp(0, 10, 1.5f), 10);
  EXPECT_EQ(Lerp(0, 10, -1), 0);
  EXPECT_EQ(MoveTowards(0, 10, 3), 3);
  // A full step would reach 12, so the result stops at the target.
  EXPECT_EQ(MoveTowards(9, 10, 3), 10);
  // The short way round crosses 360, giving +20 and not -340.
  EXPECT_NEAR(DeltaAngle(350, 10), 20, 1e-4f);
  float v = 0, x = 0;
  // v carries the velocity from call to call. 200 steps of 0.02 make 4 seconds, over 13 smoothing
  // times.
  for (int i = 0; i < 200; ++i) x = SmoothDamp(x, 5, v, 0.3f, 0.02f);
  EXPECT_NEAR(x, 5, 1e-2f);
  EXPECT_LE(x, 5.0f);
}

TEST(Resources, NamesThatLeaveTheFolderAreRefused) {
  for (const char* bad : {"../secret", "/etc/passwd", "a/../../b", "", "a//b", "x\\y", "a b"})
    EXPECT_FALSE(Resources::IsSafeName(bad)) << bad;
  for (const char* good : {"ShopData", "maze/templates", "LocalizationData.json"})
    EXPECT_TRUE(Resources::IsSafeName(good)) << good;
}

}  // namespace
}  // namespace doz
