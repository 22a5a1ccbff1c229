// The camera rig: follow, look limits, and the pull-in behind walls.
#include <gtest/gtest.h>

#include "engine/KeyValueStore.h"
#include "engine/render/MeshRenderer.h"
#include "progression/PlayerData.h"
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

TEST(Camera, AWallBehindThePivotStopsTheCameraInFrontOfItAndItEasesBackOut) {
  struct Case {
    float wallBehind, expected;
  };
  for (Case c : {Case{1.5f, -1.3f}, Case{0.3f, -0.2f}}) {
    SCOPED_TRACE(c.wallBehind);
    // The wall's near face sits wallBehind units behind the pivot (at 1.6 m).
    Rig r({{Vec3(0, 1.6f, -c.wallBehind - 0.05f), Vec3(4, 4, 0.1f)}});
    r.cam->SetTarget(&r.target->transform());
    // In front of the wall from the first frame: never a frame inside it.
    r.app.Tick();
    EXPECT_NEAR(r.Z(), c.expected, 0.02f);
    for (int i = 0; i < 200; ++i) r.app.Tick();
    EXPECT_NEAR(r.Z(), c.expected, 0.02f);
    // The wall gone, the camera goes back a tenth of the remaining way per step.
    for (BoxCollider* wall : r.app.FindObjectsOfType<BoxCollider>())
      if (wall->gameObject().name() == "Wall") r.app.Destroy(wall->gameObject());
    r.app.Tick();
    r.app.Tick();
    EXPECT_NEAR(r.Z(), c.expected + (-4 - c.expected) * 0.1f, 0.03f);
    for (int i = 0; i < 300; ++i) r.app.Tick();
    EXPECT_NEAR(r.Z(), -4, 0.02f);
  }
}

TEST(Camera, TheCharacterIsHiddenWhileTheCameraIsInItsHead) {
  Rig r({{Vec3(0, 1.6f, -0.35f), Vec3(4, 4, 0.1f)}});
  auto& body = r.target->AddComponent<MeshRenderer>(PrimitiveMesh::Capsule, Vec3(0.6f, 1.8f, 0.6f), "Skin");
  GameObject& hat = r.app.CreateGameObject("Hat");
  hat.transform().SetParent(&r.target->transform(), false);
  auto& hatMesh = hat.AddComponent<MeshRenderer>(PrimitiveMesh::Box, Vec3(0.3f), "Cloth");
  r.cam->SetTarget(&r.target->transform());
  r.app.Tick();
  ASSERT_NEAR(r.Z(), -0.2f, 0.02f);
  EXPECT_FALSE(body.enabled());
  EXPECT_FALSE(hatMesh.enabled());
  for (BoxCollider* wall : r.app.FindObjectsOfType<BoxCollider>())
    if (wall->gameObject().name() == "Wall") r.app.Destroy(wall->gameObject());
  for (int i = 0; i < 100; ++i) r.app.Tick();
  EXPECT_TRUE(body.enabled());
  EXPECT_TRUE(hatMesh.enabled());
  // A new target gets back what the rig hid of the old one.
  r.cam->SetTarget(nullptr);
  r.app.Tick();
  EXPECT_TRUE(body.enabled());
}

TEST(Camera, TheFollowNeverLagsThroughAWall) {
  // A wall across x = 1; the target jumps from its near side to its far side
  // (a respawn, a teleport): the rig comes round on the target's side only.
  Rig r({{Vec3(1, 1.6f, 0), Vec3(0.2f, 4, 6)}});
  r.cam->SetTarget(&r.target->transform());
  r.app.Tick();
  r.target->transform().SetPosition(Vec3(2.0f, 0, 0));
  for (int i = 0; i < 50; ++i) {
    r.app.Tick();
    ASSERT_GT(r.cam->transform().position().x, 1.1f) << "frame " << i;
  }
}

TEST(Camera, InvertedLookTiltsTheOtherWay) {
  for (int invert : {0, 1}) {
    Rig r({});
    PlayerData::SetInvertLook(invert != 0);
    r.cam->SetTarget(&r.target->transform());
    Input::Of(r.app).AddMouseDelta(glm::vec2(0, 1));
    r.app.Tick();
    if (invert)
      EXPECT_GT(r.cam->pivotAngle, 0);
    else
      EXPECT_LT(r.cam->pivotAngle, 0);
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
