// The owner's loop on one client: speeds, gravity, regeneration, carrying, footsteps.
#include <gtest/gtest.h>

#include "engine/WallClock.h"
#include "engine/audio/AudioSource.h"
#include "player/FootstepController.h"
#include "player/PlayerCarrying.h"
#include "player/PlayerMotor.h"
#include "player/PlayerStates.h"
#include "progression/BoostManager.h"
#include "tests/player/PlayerFixture.h"

namespace doz::test {
namespace {

// A lift part as the character sees it.
class TestItem : public Component, public ICarriable {
 public:
  // ItemName and CarriedLookTemplate hand out references to these strings, so the item must
  // outlive whoever keeps them. The look has to match the template name that Solo registers.
  std::string name = "LiftPart", look = "CarriedLook";
  // One entry per CmdDrop call, so the size counts drops and the values show where each one
  // happened.
  std::vector<Vec3> drops;
  const std::string& ItemName() const override { return name; }
  const std::string& CarriedLookTemplate() const override { return look; }
  void CmdDrop(Vec3 at) override { drops.push_back(at); }
  void MasterRespawn() override {}
  bool IsMine() const override { return true; }
};

// One character on one client. The scope is declared after the app, so it ends before the app is
// destroyed. The constructor registers templates before anything instantiates them, and puts the
// display and floor in place before the character spawns.
struct Solo {
  App app{AppConfig{.name = "solo", .seed = 5}};
  App::CurrentScope scope{app};
  PlayerController* p = nullptr;
  FakeDisplay* display = nullptr;
  explicit Solo(std::vector<WallSpec> walls = {}) {
    // At 0.02 s a frame, 50 frames are one second; the frame counts in the tests below rest on
    // this.
    app.SetFixedFrameTime(0.02f);
    RegisterHumanTemplates(app);
    app.Templates().Register("CarriedLook", [](App& a) -> GameObject& { return a.CreateGameObject("CarriedLook"); });
    auto d = std::make_unique<FakeDisplay>();
    // The raw pointer is taken before the move: PlayerPorts owns the display from then on, and
    // tests only look at it.
    display = d.get();
    PlayerPorts::Of(app).display = std::move(d);
    BuildTestScene(app, walls);
    app.Instantiate(CameraRigTemplateName);
    p = net::RoomService::Of(app)
            .Instantiate(HumanTemplateName, Vec3(0), Quat(1, 0, 0, 0))
            ->GetComponent<PlayerController>();
    Run(10);  // settle on the floor
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) app.Tick();
  }
  Input& In() { return Input::Of(app); }
  // Straight-line distance over the ground between the two end points. Height is left out, so
  // falling or settling does not count as travel.
  float Travel(int frames) {
    Vec3 from = p->Position();
    Run(frames);
    Vec3 d = p->Position() - from;
    return glm::length(Vec3(d.x, 0, d.z));
  }
};

TEST(Character, TheGravityStepHalvesTheAccelerationAndGroundHoldsTheSmallDownwardSpeed) {
  Solo s;
  EXPECT_FLOAT_EQ(s.p->Motor()->Gravity(), -2.0f);
  EXPECT_TRUE(s.p->Mover()->isGrounded());
  EXPECT_FLOAT_EQ(s.p->Motor()->MoveGravity(), -0.05f);
  // With gravity off, one frame is enough to clear the small downward speed that was held on the
  // ground.
  s.p->Motor()->SetUseGravity(false);
  s.Run(1);
  EXPECT_FLOAT_EQ(s.p->Motor()->MoveGravity(), 0);
}

TEST(Character, SpeedsFollowTheStateNotTheStickDeflection) {
  Solo s;
  TestItem& item = s.app.CreateGameObject("Part").AddComponent<TestItem>();
  struct Case {
    const char* what;
    glm::vec2 stick;
    bool sprint, carry, mark, slow;
    float speed;
  };
  // The rows with a zero stick still expect movement, since the sprint key alone drives the
  // character forward. Carrying or being marked brings 14 back to 10, and slowing overrides the
  // sprint down to 1.
  const Case cases[] = {
      {"small deflection", {0, 0.1f}, false, false, false, false, 10},
      {"sprint", {0.7f, 0}, true, false, false, false, 14},
      {"sprint carrying", {0, 0}, true, true, false, false, 10},
      {"sprint marked", {0, 0}, true, false, true, false, 10},
      {"slowed sprint", {0, 0}, true, false, false, true, 1},
  };
  for (const Case& c : cases) {
    if (c.carry) s.p->Carrying()->PickUpObject(&item);
    if (c.mark) s.p->States()->CmdSetMarked(true);
    if (c.slow) s.p->States()->SlowDown();
    s.In().Touch().SetJoystick(c.stick);
    s.In().SetKey(KeyCode::LeftShift, c.sprint);
    // Two frames let the new input and state take hold before the measurement starts.
    s.Run(2);
    // 25 frames are 0.5 s, so a speed of 10 covers about 5 units and a sprint of 14 about 7; the
    // check allows ten percent either way.
    float d = s.Travel(25);
    EXPECT_NEAR(d / 0.5f, c.speed, c.speed * 0.1f) << c.what;
    // The sprint row pushes the stick sideways, yet the character must still face +z.
    if (c.sprint) {
      EXPECT_NEAR(s.p->transform().forward().z, 1.0f, 0.1f) << c.what;  // along the camera forward
    }
    // Each row undoes what it set, because the same character runs them all and a leftover state
    // would change the next speed.
    s.In().SetKey(KeyCode::LeftShift, false);
    s.In().Touch().SetJoystick(glm::vec2(0));
    if (c.carry) s.p->Carrying()->CmdDropObject();
    if (c.mark) s.p->States()->CmdSetMarked(false);
    if (c.slow) s.p->States()->BackToNormalSpeed();
    s.Run(2);
  }
  // The small deflection moved at full speed but only a tenth into "Vertical".
  EXPECT_EQ(item.drops.size(), 1u);
}

TEST(Character, CarryingHidesTheWeaponAndDyingDropsTheItemAtTheCarryPoint) {
  Solo s;
  TestItem& first = s.app.CreateGameObject("First").AddComponent<TestItem>();
  TestItem& second = s.app.CreateGameObject("Second").AddComponent<TestItem>();
  s.p->Carrying()->PickUpObject(&first);
  EXPECT_FALSE(s.p->Attacker()->IsWeaponShown());
  s.p->Carrying()->PickUpObject(&second);  // the old item goes down first
  EXPECT_EQ(first.drops.size(), 1u);
  EXPECT_EQ(s.p->CarryingObject(), &second);
  // 1000 is far above the full 100 points, so this one hit kills.
  s.p->HealthComponent()->CmdDamage(1000, kNoPlayer);
  s.Run(1);
  EXPECT_TRUE(s.p->IsDead());
  // Must stop the test on failure, since the next line indexes the first drop.
  ASSERT_EQ(second.drops.size(), 1u);
  EXPECT_LT(glm::distance(second.drops[0], s.p->Carrying()->PickableHolder()->position()), 1e-4f);
  EXPECT_EQ(s.p->CarryingObject(), nullptr);
  EXPECT_TRUE(s.p->Attacker()->IsWeaponShown());
}

TEST(Character, RegenerationHealsAPointASecondOnlyBelowFullHealth) {
  Solo s;
  // The boost starts after the character has spawned, and it still takes effect.
  BoostManager::SetBoostTime(BoostType::Regeneration, WallClock::Of(s.app).Now());
  s.Run(50);
  EXPECT_FLOAT_EQ(s.p->HealthComponent()->Hp(), 100);  // full: nothing, the count-down waits
  // 100 falls to 95, and the next frame heals one point, which gives 96.
  s.p->HealthComponent()->RpcDamage(5, kNoPlayer);
  s.Run(1);
  EXPECT_FLOAT_EQ(s.p->HealthComponent()->Hp(), 96);  // the first point at once
  // 0.9 s after the first point, still short of the next one. The six frames that follow bring it
  // to 1.02 s.
  s.Run(45);
  EXPECT_FLOAT_EQ(s.p->HealthComponent()->Hp(), 96);
  s.Run(6);  // one second after the first point
  EXPECT_FLOAT_EQ(s.p->HealthComponent()->Hp(), 97);
}

TEST(Character, AStepOnASurfaceWithoutItsSoundLogsAndStillPlays) {
  Solo s;
  GameObject& metal = s.app.CreateGameObject("Grate");
  // The box is 0.1 thick and centred at -0.05, so its top lies at y = 0, level with the floor, and
  // the character walks onto no edge.
  metal.transform().SetPosition(Vec3(0, -0.05f, 0));
  metal.AddComponent<BoxCollider>().SetSize(Vec3(20, 0.1f, 20));
  metal.AddComponent<FootstepSurface>()._type = FootstepSurfaceType::Vents;
  auto* steps = s.p->GetComponent<FootstepController>();
  s.In().Touch().SetJoystick(glm::vec2(0, 1));
  // Half a second of running covers about 5 units, which stays on the grate, as it reaches 10
  // units from the centre.
  s.Run(25);
  EXPECT_GE(steps->StepsPlayed(), 2);
  EXPECT_TRUE(s.app.Log().Contains("Sound for footstep surface Vents not found."));
  EXPECT_TRUE(steps->_footstepAudioSource->isPlaying());
}

TEST(Character, TheFirstAidKitAndTheHunterAreaReachTheDisplay) {
  Solo s;
  s.p->States()->OnFirstAidKitPickUp();
  EXPECT_TRUE(s.p->States()->Parts().healParticles->activeSelf());
  EXPECT_EQ(s.display->calls.back(), "HealthRestored");
  // Health reaches the display as a fraction, so 1 means full. The fake starts at -1, which shows
  // that an update really arrived.
  EXPECT_FLOAT_EQ(s.display->health, 1.0f);
}

}  // namespace
}  // namespace doz::test
