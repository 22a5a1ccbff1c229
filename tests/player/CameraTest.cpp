// The camera rig: follow, look limits, and the pull-in behind walls.
#include <gtest/gtest.h>

#include "tests/player/PlayerFixture.h"

namespace doz::test {
namespace {

// A client with a scene of the given walls, a camera rig and a bare object to follow, which the
// rig ignores until a test calls SetTarget.
struct Rig {
  App app{AppConfig{.name = "camera", .seed = 1}};
  App::CurrentScope scope{app};
  CameraController* cam = nullptr;
  GameObject* target = nullptr;
  explicit Rig(std::vector<WallSpec> walls) {
    // The frame and the physics step both last 0.01 s, so one Tick stands for one step and pull-in
    // can be counted in ticks.
    app.SetFixedFrameTime(0.01f);
    app.Time().SetFixedDeltaTime(0.01f);
    RegisterHumanTemplates(app);
    BuildTestScene(app, walls);
    cam = app.Instantiate(CameraRigTemplateName)->GetComponent<CameraController>();
    target = &app.CreateGameObject("Target");
  }
  float Z() const { return cam->cameraTransform->localPosition().z; }
};

TEST(Camera, WithoutATargetTheRigNeitherMovesNorTurnsNorTestsWalls) {
  Rig r({{Vec3(0, 1.6f, -1.5f), Vec3(4, 4, 0.1f)}});
  Input::Of(r.app).AddMouseDelta(glm::vec2(5, 5));
  r.app.Tick();
  r.app.Tick();
  EXPECT_FLOAT_EQ(r.Z(), -4);
  EXPECT_EQ(r.cam->transform().position(), Vec3(0));
  EXPECT_FLOAT_EQ(r.cam->lookAngle, 0);
}

TEST(Camera, AWallBehindThePivotPullsTheCameraInATenthOfTheWayPerStep) {
  struct Case {
    float wallBehind, expected;
  };
  // The first case ends 0.2 in front of the wall. By the same rule the second would end at -0.1,
  // but it is held at -0.2.
  for (Case c : {Case{1.5f, -1.3f}, Case{0.3f, -0.2f}}) {
    // The wall's near face sits wallBehind units behind the pivot (at 1.6 m).
    Rig r({{Vec3(0, 1.6f, -c.wallBehind - 0.05f), Vec3(4, 4, 0.1f)}});
    r.cam->SetTarget(&r.target->transform());
    r.app.Tick();
    // From -4 towards -1.3 the first step covers a tenth of 2.7, giving -3.73; for -0.2 it gives
    // -3.62.
    EXPECT_NEAR(r.Z(), -4 + (c.expected + 4) * 0.1f, 0.02f) << c.wallBehind;
    for (int i = 0; i < 200; ++i) r.app.Tick();
    EXPECT_NEAR(r.Z(), c.expected, 0.02f) << c.wallBehind;
  }
}

TEST(Camera, TiltStopsAtItsLimitsAndYawDoesNot) {
  Rig r({});
  r.cam->SetTarget(&r.target->transform());
  for (int i = 0; i < 100; ++i) {
    Input::Of(r.app).AddMouseDelta(glm::vec2(3, -3));
    r.app.Tick();
  }
  EXPECT_FLOAT_EQ(r.cam->pivotAngle, 35);
  // Yaw adds up without wrapping, so it may pass 360.
  EXPECT_GT(r.cam->lookAngle, 360);
  // The Dozivaduv's camera sits to the side; a human's is centred.
  EXPECT_FLOAT_EQ(r.cam->cameraTransform->localPosition().x, 0);
  // The flag is set before the move, because match is null once the ports own the object.
  auto match = std::make_unique<FakeMatch>();
  match->dovedozoz = true;
  PlayerPorts::Of(r.app).match = std::move(match);
  r.app.Tick();
  EXPECT_FLOAT_EQ(r.cam->cameraTransform->localPosition().x, 0.8f);
}

}  // namespace
}  // namespace doz::test
