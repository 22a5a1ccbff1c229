// One client alone: the zombie's sight (cone, blind radius, walls, range,
// availability), its choice of the nearest prey, and the attack rhythm.
#include <glm/geometric.hpp>

#include "enemies/Zombie.h"
#include "enemies/ZombieAmbientSound.h"
#include "enemies/ZombieAttackController.h"
#include "enemies/ZombieLookController.h"
#include "engine/anim/Animator.h"
#include "player/PlayerStates.h"
#include "services/SoundAction.h"
#include "tests/enemies/EnemyFixture.h"

namespace doz::test {
namespace {

// A lone client with the test scene: a wall across z = 3 from x = -2 to 2.
struct Alone {
  EnemyRig rig;
  App app{AppConfig{.name = "alone", .seed = 3}};
  Zombie* zombie = nullptr;
  Alone() {
    app.SetFixedFrameTime(0.02f);
    rig.Setup(app, {WallSpec{Vec3(0, 1, 3), Vec3(4, 2, 0.2f)}});
    App::CurrentScope scope(app);
    zombie = app.Instantiate(ZombieTemplateName, Vec3(0), Quat(1, 0, 0, 0))->GetComponent<Zombie>();
    // Its brain stays off: these tests ask its eyes and its arm directly.
    zombie->SetEnabled(false);
  }
  PlayerController* Human(Vec3 at) {
    App::CurrentScope scope(app);
    return app.Instantiate(HumanTemplateName, at, Quat(1, 0, 0, 0))->GetComponent<PlayerController>();
  }
  bool Sees() {
    PhysicsWorld::Of(app).SyncTransforms();
    return zombie->LookController()->IsAnyPreyVisible();
  }
};

struct SightCase {
  const char* name;
  Vec3 at;
  bool visible;
};

class ZombieSight : public ::testing::TestWithParam<SightCase> {};

TEST_P(ZombieSight, SeesOnlyInItsConeInRangeAndInClearLineExceptCloseBy) {
  Alone s;
  s.Human(GetParam().at);
  EXPECT_EQ(s.Sees(), GetParam().visible);
}

// View angle 60 (dot limit 1/3), range 12, blind radius 2; the wall stands 3 m ahead, 4 m wide.
INSTANTIATE_TEST_SUITE_P(Cases, ZombieSight,
                         ::testing::Values(SightCase{"AheadInTheOpen", Vec3(5, 0, 6), true},
                                           SightCase{"BehindTheWall", Vec3(0, 0, 6), false},
                                           SightCase{"AtTheSide", Vec3(6, 0, 0), false},
                                           SightCase{"FrontQuarter", Vec3(-5, 0, 5), true},
                                           SightCase{"CloseBehind", Vec3(0, 0, -1.5f), true},
                                           SightCase{"FarBehind", Vec3(0, 0, -5), false},
                                           SightCase{"CloseBehindTheWall", Vec3(0, 0, 3.5f), false},
                                           SightCase{"OutOfRange", Vec3(3, 0, 13), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZombieLook, TheBlindRadiusSeesThroughWallsAndTheConeEdgeIsInclusive) {
  Alone s;
  ZombieLookController& look = *s.zombie->LookController();
  // A wall right between, but within the blind radius.
  PlayerController* close = s.Human(Vec3(0, 0, 3.5f));
  ZombieTuning tuning = look.Tuning();
  tuning.blindDetectionDistance = 4;
  look.SetTuning(tuning);
  EXPECT_TRUE(s.Sees());
  App::CurrentScope scope(s.app);
  s.app.Destroy(close->gameObject());
  s.app.Tick();
  // A 90 degree view angle: exactly to the side is in, a little behind is out.
  tuning.viewAngle = 90;
  tuning.blindDetectionDistance = 0;
  look.SetTuning(tuning);
  PlayerController* side = s.Human(Vec3(6, 0, 0));
  EXPECT_TRUE(s.Sees());
  side->transform().SetPosition(Vec3(6, 0, -0.3f));
  EXPECT_FALSE(s.Sees());
}

TEST(ZombieLook, PicksTheNearestVisiblePreyAndKeepsTheLastSightingWhenNoneIsVisible) {
  Alone s;
  PlayerController* far = s.Human(Vec3(7, 0, 8));
  PlayerController* near = s.Human(Vec3(-5, 0, 5));
  ZombieLookController& look = *s.zombie->LookController();
  ASSERT_TRUE(s.Sees());
  EXPECT_EQ(look.LastPrey.Get(), near->PreyComponent());
  // The nearer one dies: the other becomes the target.
  near->States()->Die();
  ASSERT_TRUE(s.Sees());
  EXPECT_EQ(look.LastPrey.Get(), far->PreyComponent());
  Vec3 seenAt = far->Position();
  far->transform().SetPosition(Vec3(0, 0, 9));  // behind the wall now
  EXPECT_FALSE(s.Sees());
  EXPECT_EQ(look.LastPrey.Get(), far->PreyComponent());
  EXPECT_EQ(look.LastSeenPreyPosition, seenAt);
}

TEST(ZombieAttackRhythm, StrikesAtOnceAfterAResetAndThenEveryDelay) {
  Alone s;
  ZombieAttackController& attack = *s.zombie->AttackController();
  Animator& anim = *s.zombie->GetComponent<Animator>();
  s.app.Tick();
  attack.ResetAttackTrigger();
  attack.HandleAttack();
  EXPECT_TRUE(anim.GetTrigger("Attack"));
  anim.ResetTrigger("Attack");
  int strikes = 0;
  // 3 s of rhythm at 0.02 s frames with a 1.2 s delay: strikes at 1.2 and 2.4 s.
  for (int f = 0; f < 150; ++f) {
    attack.HandleAttack();
    if (anim.GetTrigger("Attack")) {
      ++strikes;
      anim.ResetTrigger("Attack");
    }
    s.app.Tick();
  }
  EXPECT_EQ(strikes, 2);
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

TEST(ZombieGroans, GroanAfterAboutTheirDelayAndFallSilentOnDeath) {
  Alone s;
  auto& groans = *s.zombie->GetComponent<ZombieAmbientSound>();
  ZombieTuning tuning = groans.Tuning();
  tuning.ambientDelay = 0.5f;
  tuning.ambientPlayChance = 1;
  groans.SetTuning(tuning);
  s.app.Tick();
  // The first pause is the delay times a draw in [0.5, 1.5].
  EXPECT_GE(groans.Timer(), 0.25f);
  EXPECT_LE(groans.Timer(), 0.75f);
  for (int f = 0; f < 40; ++f) s.app.Tick();
  EXPECT_NE(groans._ambientSound->ActiveClip(), nullptr);
  EXPECT_TRUE(groans.IsActive());
  s.zombie->HealthComponent()->CmdDamage(1000, kNoPlayer);
  EXPECT_FALSE(groans.IsActive());
}

}  // namespace
}  // namespace doz::test
