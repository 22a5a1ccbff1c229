// One client alone: the spring head's swing and flight tests, and the
// hunter's state machine.
#include <glm/geometric.hpp>

#include "enemies/CurveSwingAnimation.h"
#include "enemies/Hunter.h"
#include "enemies/HunterHeadController.h"
#include "enemies/HunterLookController.h"
#include "enemies/HunterStateController.h"
#include "enemies/HunterStates.h"
#include "engine/anim/Animator.h"
#include "engine/physics/SphereCollider.h"
#include "player/AnimatorController.h"
#include "tests/enemies/EnemyFixture.h"

namespace doz::test {
namespace {

TEST(SwingCurve, EasesBetweenKeysAndHoldsOutsideThem) {
  SwingCurve c({{0, 0}, {0.5f, 1}, {1, 0}});
  EXPECT_FLOAT_EQ(c.Evaluate(0), 0);
  EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 1);
  EXPECT_FLOAT_EQ(c.Evaluate(0.25f), 0.5f);
  EXPECT_LT(c.Evaluate(0.05f), 0.1f);  // eased out of the key
  EXPECT_FLOAT_EQ(c.Evaluate(-1), 0);
  EXPECT_FLOAT_EQ(c.Evaluate(2), 0);
}

TEST(CurveSwing, SwaysAlongItsAxisTurnsBackEachPeriodAndResetsToTheStart) {
  App app(AppConfig{.name = "swing", .seed = 1});
  App::CurrentScope scope(app);
  GameObject& head = app.CreateGameObject("Head");
  head.transform().SetLocalPosition(Vec3(0, 2, 0));
  auto& swing = head.AddComponent<CurveSwingAnimation>();
  HeadTuning tuning;
  tuning.horizontalCurve = {{0, 0}, {1, 1}};
  tuning.verticalCurve = {{0, 0}, {0.5f, 1}, {1, 0}};
  tuning.swingPeriod = 1;
  tuning.swingAxis = Vec3(0.2f, 0.1f, 0);
  swing.SetTuning(tuning);
  swing.Start();
  swing.Advance(0.5f);
  EXPECT_NEAR(head.transform().localPosition().x, 0.1f, 1e-4f);
  EXPECT_NEAR(head.transform().localPosition().y, 2.1f, 1e-4f);
  swing.Advance(0.5f);  // end of the period: 0.2 to the side, and the direction turns
  EXPECT_NEAR(head.transform().localPosition().x, 0.2f, 1e-4f);
  EXPECT_TRUE(swing.Forward());
  swing.Advance(1.0f);  // back across: the start of this period minus the axis
  EXPECT_NEAR(head.transform().localPosition().x, 0.0f, 1e-4f);
  swing.Advance(0.3f);
  swing.Reset();
  EXPECT_EQ(head.transform().localPosition(), Vec3(0, 2, 0));
  EXPECT_FALSE(swing.Forward());
}

struct AloneHunter {
  EnemyRig rig;
  App app{AppConfig{.name = "hunter", .seed = 5}};
  Hunter* hunter = nullptr;
  explicit AloneHunter(bool startIdle = false) {
    app.SetFixedFrameTime(0.02f);
    rig.Setup(app, {WallSpec{Vec3(0, 1, 8), Vec3(6, 4, 0.2f)}});
    App::CurrentScope scope(app);
    GameObject* go = PlaceHunter(app, Vec3(0), Quat(1, 0, 0, 0));
    hunter = go->GetComponent<Hunter>();
    HunterTuning tuning = hunter->Tuning();
    tuning.startIdle = startIdle;
    hunter->SetTuning(tuning);
  }
  PlayerController* Human(Vec3 at) {
    App::CurrentScope scope(app);
    return app.Instantiate(HumanTemplateName, at, Quat(1, 0, 0, 0))->GetComponent<PlayerController>();
  }
  template <class T>
  bool In() {
    HunterState* s = hunter->StateController()->State();
    return s && dynamic_cast<T*>(s) && !s->IsEnded();
  }
};

TEST(HunterHead, FailsAtFullStretchInTheOpenAndOnTouchingAWall) {
  AloneHunter s;
  HunterHeadController& head = *s.hunter->HeadController();
  s.app.Tick();
  Vec3 neck = s.hunter->transform().Find("Neck")->position();
  Transform& flying = *head._headRoot.Get();
  head.StartAttack();
  EXPECT_TRUE(head.IsHeadChasing());
  EXPECT_TRUE(head.IsMouthOpen());
  // Open space, short of the limit; then at the limit.
  flying.SetPosition(neck + Vec3(4, 0, 0));
  EXPECT_FALSE(head.IsHeadFailed(6));
  flying.SetPosition(neck + Vec3(6, 0, 0));
  EXPECT_TRUE(head.IsHeadFailed(6));
  // Flying at the wall 8 m ahead: it fails there, and never gets through.
  head.StartAttack();
  Vec3 target = neck + Vec3(0, 0, 20);
  bool failed = false;
  for (int f = 0; f < 120 && !failed; ++f) {
    s.app.Tick();
    head.HandleHeadMove(target);
    failed = head.IsHeadFailed(30);
  }
  EXPECT_TRUE(failed);
  EXPECT_LT(flying.position().z, 8.0f);
  Prey* prey = reinterpret_cast<Prey*>(1);
  EXPECT_FALSE(head.IsHeadHitPlayer(prey));
  EXPECT_EQ(prey, nullptr);
  head.ReturnHead();
  EXPECT_FALSE(head.IsHeadChasing());
  EXPECT_FALSE(head.IsMouthOpen());
}

TEST(HunterStates, RageFirstThenWalkingThenChaseAndAttackByTheTable) {
  AloneHunter s;
  s.app.Tick();
  ASSERT_TRUE(s.In<WalkingHunterState>());
  PlayerController* human = s.Human(Vec3(4, 0, 4));
  s.app.Tick(0.02f);
  s.app.Tick(0.02f);
  ASSERT_TRUE(s.In<RageState>());
  EXPECT_TRUE(s.hunter->IsRage);
  // During the rage it turns toward the human it saw.
  s.app.Tick(0.02f);
  EXPECT_GT(glm::dot(s.hunter->transform().forward(), glm::normalize(Vec3(1, 0, 1))), 0.99f);
  for (int f = 0; f < 170; ++f) s.app.Tick(0.02f);
  EXPECT_TRUE(s.In<RageState>());  // 3.5 s are not over after 3.46 s
  for (int f = 0; f < 6; ++f) s.app.Tick(0.02f);
  EXPECT_TRUE(s.In<WalkingHunterState>() || s.In<ChaseState>() || s.In<AttackState>());
  for (int f = 0; f < 4; ++f) s.app.Tick(0.02f);
  // Rage already spent: seen again, it chases and, still seeing him, attacks.
  EXPECT_TRUE(s.In<AttackState>());
  EXPECT_TRUE(s.hunter->Anim()->Anim()->GetBool("Idle"));
  // Losing sight in the chase sends it to the last position and then wandering.
  human->transform().SetPosition(Vec3(0, 0, 12));
  s.app.Tick(0.02f);
  s.hunter->StateController()->SwitchState<ChaseState>();
  s.app.Tick(0.02f);
  EXPECT_TRUE(s.In<ChaseToLastPositionState>());
  s.app.Tick(0.02f);
  EXPECT_TRUE(s.In<WanderingState>());
  EXPECT_EQ(static_cast<WanderingState*>(s.hunter->StateController()->State())->Counter(), 1);
}

TEST(HunterStates, AnIdleStartStaysIdleEvenWithPreyInView) {
  AloneHunter s(true);
  s.Human(Vec3(2, 0, 2));
  for (int f = 0; f < 100; ++f) s.app.Tick();
  EXPECT_TRUE(s.In<IdleState>());
}

TEST(HunterStates, AfterAttackReturnsTheHeadAndClearsTheRage) {
  AloneHunter s;
  s.app.Tick();
  s.hunter->HeadController()->StartAttack();
  s.hunter->IsRage = true;
  s.hunter->StateController()->SwitchState<AfterAttackState>();
  EXPECT_FALSE(s.hunter->IsRage);
  for (int f = 0; f < 52; ++f) s.app.Tick();
  EXPECT_TRUE(s.In<WalkingHunterState>());
  EXPECT_FALSE(s.hunter->HeadController()->IsHeadChasing());
}

}  // namespace
}  // namespace doz::test
