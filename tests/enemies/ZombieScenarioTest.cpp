// Zombies over the loopback: the master's brain sees, chases, strikes,
// flinches, loses and returns; the kill is credited once; a new master's
// zombies go on hunting.
#include <glm/geometric.hpp>

#include "enemies/Hunter.h"
#include "enemies/HunterHitDetector.h"
#include "enemies/HunterStateController.h"
#include "enemies/HunterStates.h"
#include "enemies/Zombie.h"
#include "enemies/ZombieLookController.h"
#include "enemies/ZombieMovementController.h"
#include "enemies/ZombieStateController.h"
#include "enemies/ZombieStates.h"
#include "engine/anim/Animator.h"
#include "engine/nav/NavMeshAgent.h"
#include "player/AnimatorController.h"
#include "player/PlayerStates.h"
#include "player/RagdollController.h"
#include "tests/enemies/EnemyFixture.h"

namespace doz::test {
namespace {

template <class T>
bool InState(Zombie& z) {
  ZombieState* s = z.StateController()->State();
  return s && dynamic_cast<T*>(s) && !s->IsEnded();
}

PlayerId IdOf(App& app) { return net::RoomService::Of(app).LocalPlayerId(); }

TEST(ZombieScenario, SeesChasesOnTheMeshStrikesFlinchesLosesHimAndWalksBackToItsPost) {
  EnemyRig rig;
  rig.Join({"master", "human"});
  Vec3 post(0, 0, -10);
  GameObject* go = rig.Zombie(0, post);
  ASSERT_NE(go, nullptr);
  Zombie& zombie = *go->GetComponent<Zombie>();
  PlayerController* human = rig.Human(1, Vec3(0, 0, -3));
  ASSERT_NE(human, nullptr);
  rig.Tick(3);
  Zombie* copy = rig.On<Zombie>(1, zombie);
  ASSERT_NE(copy, nullptr);
  // Only the master thinks: the copy has no brain and does not steer.
  EXPECT_EQ(copy->StateController()->State(), nullptr);
  EXPECT_FALSE(copy->GetComponent<NavMeshAgent>()->enabled());

  // Seen 7 m ahead: it runs at him over the mesh.
  ASSERT_TRUE(rig.TickUntil([&] { return InState<ZombieChase>(zombie); }, 20));
  EXPECT_TRUE(zombie.Anim()->Anim()->GetBool("Run"));
  ASSERT_TRUE(rig.TickUntil([&] { return InState<ZombieAttack>(zombie); }, 150));
  EXPECT_LE(glm::distance(zombie.transform().position(), human->Position()), 1.6f + 0.3f);
  EXPECT_GT(zombie.transform().position().z, post.z + 4);
  // The others see it come through the stream.
  rig.Tick(10);
  EXPECT_LT(glm::distance(copy->transform().position(), zombie.transform().position()), 0.8f);
  EXPECT_TRUE(copy->GetComponent<Animator>()->GetBool("AttackIdle"));

  // The strike lands on the human, on every client; the human's client sees the bite too.
  Animator& copyAnim = *copy->GetComponent<Animator>();
  bool copyStruck = false;
  ASSERT_TRUE(rig.TickUntil(
      [&] {
        copyStruck = copyStruck || copyAnim.CurrentClipName() == "Strike";
        return human->HealthComponent()->Hp() < 100;
      },
      60));
  rig.Tick(3);
  copyStruck = copyStruck || copyAnim.CurrentClipName() == "Strike";
  EXPECT_TRUE(copyStruck) << "the bite's one-shot trigger reached the other client";
  EXPECT_GE(copyAnim.TriggerCount("Attack"), 1u);
  EXPECT_FLOAT_EQ(human->HealthComponent()->Hp(), 85) << "the copy's bite hurts nobody";
  EXPECT_FLOAT_EQ(rig.On<PlayerController>(0, *human)->HealthComponent()->Hp(), 85);

  // The human hits back from his own client: the zombie flinches, then strikes again.
  rig.On<Zombie>(1, zombie)->HealthComponent()->CmdDamage(10, IdOf(rig.A(1)));
  ASSERT_TRUE(rig.TickUntil([&] { return InState<ZombieDamaged>(zombie); }, 10));
  EXPECT_TRUE(zombie.Anim()->Anim()->GetBool("Damaged"));
  uint32_t flinches = copyAnim.TriggerCount("GetHit");
  EXPECT_TRUE(rig.TickUntil([&] { return copyAnim.TriggerCount("GetHit") > flinches; }, 10))
      << "the flinch reached the other client";
  ASSERT_TRUE(rig.TickUntil([&] { return InState<ZombieAttack>(zombie); }, 40));

  // He runs for it, far out of its sight; it runs to where it saw him last and then walks home.
  rig.In(1).Touch().SetJoystick(glm::vec2(0, 1));
  rig.Tick(200);
  rig.In(1).Touch().SetJoystick(glm::vec2(0));
  EXPECT_GT(glm::distance(zombie.transform().position(), human->Position()), 12);
  bool chasedToLast = false;
  ASSERT_TRUE(rig.TickUntil(
      [&] {
        chasedToLast = chasedToLast || InState<ZombieChaseToLastPosition>(zombie);
        return InState<ZombieIdle>(zombie);
      },
      900));
  Vec3 off = zombie.transform().position() - post;
  EXPECT_LE(glm::length(Vec3(off.x, 0, off.z)), 0.2f);
  EXPECT_TRUE(chasedToLast);
  EXPECT_FLOAT_EQ(zombie.GetComponent<ZombieMovementController>()->StartPosition().z, post.z);
}

TEST(ZombieScenario, AChaseEndsAtThePostWhenThePreyIsCaged) {
  EnemyRig rig;
  rig.Join({"master", "human"});
  Zombie& zombie = *rig.Zombie(0, Vec3(0, 0, -10))->GetComponent<Zombie>();
  PlayerController* human = rig.Human(1, Vec3(0, 0, 0));
  ASSERT_TRUE(rig.TickUntil([&] { return InState<ZombieChase>(zombie); }, 30));
  rig.Tick(10);
  human->States()->CmdSetPrisoner(true);
  // Straight back to the post, not to where he stood.
  bool wentToLast = false;
  ASSERT_TRUE(rig.TickUntil(
      [&] {
        wentToLast = wentToLast || InState<ZombieChaseToLastPosition>(zombie);
        return InState<ZombieReturn>(zombie);
      },
      20));
  EXPECT_FALSE(wentToLast);
  EXPECT_FALSE(zombie.Anim()->Anim()->GetBool("Run"));
  EXPECT_TRUE(zombie.Anim()->Anim()->GetBool("Walk"));
}

struct KillCase {
  const char* name;
  bool byPlayer;  // the killing blow carries the killer's player id, else -1 (a trap)
};

class ZombieKill : public ::testing::TestWithParam<KillCase> {};

TEST_P(ZombieKill, TheKillIsCreditedOnceAndTheBodyGoesAfterItsDelay) {
  EnemyRig rig;
  rig.Join({"master", "seen", "killer"});
  Zombie& zombie = *rig.Zombie(0, Vec3(0, 0, 0))->GetComponent<Zombie>();
  rig.Human(1, Vec3(0, 0, 6));
  rig.Human(2, Vec3(6, 0, -3));
  // It turns to chase the one it can see (the other is out of its cone).
  ASSERT_TRUE(rig.TickUntil([&] { return InState<ZombieChase>(zombie); }, 30));
  PlayerId seen = IdOf(rig.A(1)), killer = IdOf(rig.A(2));
  ASSERT_EQ(zombie.LookController()->LastPrey->Player()->OwnerId(), seen);

  // A player's blow comes from his own client; a trap's hit on a zombie from the master's.
  Health* onHitter = rig.On<Health>(GetParam().byPlayer ? 2 : 0, zombie);
  onHitter->CmdDamage(100, GetParam().byPlayer ? killer : kNoPlayer);
  rig.Tick(4);
  // A second blow from another client that still saw it alive lands on the dead body.
  rig.On<net::ReplicatedView>(1, zombie)->RPC("RpcDamage", net::RpcTarget::All, 100.0f, seen);
  rig.Tick(4);
  RecordingRoster& roster = *rig.clients[0].roster;
  EXPECT_EQ(roster.zombieKills, (std::vector<PlayerId>{GetParam().byPlayer ? killer : seen}));
  EXPECT_TRUE(InState<ZombieDie>(zombie));
  EXPECT_EQ(zombie.StateController()->SubStateCount(), 0u);
  for (size_t i = 0; i < 3; ++i) {
    Zombie* z = rig.On<Zombie>(i, zombie);
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(z->IsWaitDestroy()) << i;
    EXPECT_TRUE(z->Ragdoll()->IsEnabled()) << i;
    EXPECT_FALSE(z->MainCollider()->enabled()) << i;
  }
  ViewId id = zombie.View()->Id();
  rig.Tick(270);  // five seconds and a little
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(net::RoomService::Of(rig.A(i)).FindView(id), nullptr) << i;
  // The non-master copies never credited anything.
  EXPECT_TRUE(rig.clients[1].roster->zombieKills.empty());
  EXPECT_TRUE(rig.clients[2].roster->zombieKills.empty());
}

INSTANTIATE_TEST_SUITE_P(Credit, ZombieKill,
                         ::testing::Values(KillCase{"ByThePlayerWhoStruck", true},
                                           KillCase{"ByATrapToItsLastPrey", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZombieScenario, WhenTheMasterLeavesMidChaseTheNextMastersZombieHuntsOn) {
  EnemyRig rig;
  rig.Join({"master", "next", "human"});
  Zombie& original = *rig.Zombie(0, Vec3(0, 0, -10))->GetComponent<Zombie>();
  PlayerController* human = rig.Human(2, Vec3(0, 0, 0));
  ASSERT_TRUE(rig.TickUntil([&] { return InState<ZombieChase>(original); }, 30));
  ViewId id = original.View()->Id();
  Zombie* onNext = rig.On<Zombie>(1, original);
  ASSERT_NE(onNext, nullptr);
  EXPECT_EQ(onNext->StateController()->State(), nullptr);
  net::RoomService::Of(rig.A(0)).Client().LeaveRoom();
  ASSERT_TRUE(rig.TickUntil([&] { return net::RoomService::Of(rig.A(1)).Client().IsMaster(); }, 20));
  ASSERT_NE(net::RoomService::Of(rig.A(1)).FindView(id), nullptr);
  // The brain starts again on the new master, from idle, and finds the human again.
  ASSERT_NE(onNext->StateController()->State(), nullptr);
  EXPECT_TRUE(onNext->GetComponent<NavMeshAgent>()->enabled());
  ASSERT_TRUE(rig.TickUntil([&] { return InState<ZombieAttack>(*onNext); }, 200));
  ASSERT_TRUE(rig.TickUntil([&] { return human->HealthComponent()->Hp() < 100; }, 80));
}

TEST(ZombieScenario, ZombieCallsFromANonMasterAreRefusedWithALogLine) {
  EnemyRig rig;
  rig.Join({"master", "other"});
  Zombie& zombie = *rig.Zombie(0, Vec3(0, 0, 0))->GetComponent<Zombie>();
  rig.Tick(3);
  rig.On<net::ReplicatedView>(1, zombie)->RPC("RpcDie", net::RpcTarget::All);
  rig.Tick(4);
  EXPECT_FALSE(zombie.IsDead());
  EXPECT_FALSE(rig.On<Zombie>(1, zombie)->IsDead());
  EXPECT_TRUE(rig.A(0).Log().Contains("(Zombie) from player 2 refused: only its controller sends it"));
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

// A monster body as the hit detector sees it: its health, its area and its bar.
struct FakeBody : Component, IHunterBody {
  float bar = -1;
  bool areaOn = true, barShown = true;
  Health* HealthComponent() override { return GetComponent<Health>(); }
  void EnableHunterAreaTrigger(bool enable) override { areaOn = enable; }
  void SetHealthBar(float part) override { bar = part; }
  void HideHealthBar() override { barShown = false; }
};

TEST(HunterHitDetectorScenario, TheMasterCreditsPlayersHitsOnlyAndEveryClientDrawsTheBar) {
  EnemyRig rig;
  rig.Join({"master", "hitter"});
  for (auto& c : rig.clients)
    c.app->Templates().Register(
        "Body",
        [](App& a) -> GameObject& {
          GameObject& go = a.CreateGameObject("Body");
          go.AddComponent<net::ReplicatedView>();
          go.AddComponent<Health>().SetMaxHp(200);
          go.AddComponent<FakeBody>();
          go.AddComponent<HunterHitDetector>();
          return go;
        },
        SpawnRule::Anyone());
  GameObject* body = net::RoomService::Of(rig.A(0)).InstantiateRoomObject("Body", Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_NE(body, nullptr);
  rig.Tick(4);
  FakeBody& onMaster = *body->GetComponent<FakeBody>();
  FakeBody& onHitter = *rig.On<FakeBody>(1, body->transform());
  EXPECT_FLOAT_EQ(onMaster.bar, 1);
  PlayerId hitter = IdOf(rig.A(1));
  rig.On<Health>(1, body->transform())->CmdDamage(50, hitter);
  rig.Tick(4);
  EXPECT_FLOAT_EQ(onMaster.bar, 0.75f);
  EXPECT_FLOAT_EQ(onHitter.bar, 0.75f);
  EXPECT_EQ(rig.clients[0].roster->dovedozozHits, (std::vector<PlayerId>{hitter}));
  EXPECT_TRUE(rig.clients[1].roster->dovedozozHits.empty());
  // A heal names no player: the master's bar keeps its value, the others follow.
  body->GetComponent<Health>()->CmdHeal(20);
  rig.Tick(4);
  EXPECT_FLOAT_EQ(onMaster.bar, 0.75f);
  EXPECT_FLOAT_EQ(onHitter.bar, 0.85f);
  EXPECT_EQ(rig.clients[0].roster->dovedozozHits.size(), 1u);
  // Two of the hardest hits a call may carry finish it.
  for (int i = 0; i < 2; ++i) {
    rig.On<Health>(1, body->transform())->CmdDamage(100, hitter);
    rig.Tick(4);
  }
  for (FakeBody* b : {&onMaster, &onHitter}) {
    EXPECT_FALSE(b->areaOn);
    EXPECT_FALSE(b->barShown);
  }
}

TEST(HunterScenario, TheHunterThinksOnTheMasterOnlyAndANewMasterRestartsItWalking) {
  EnemyRig rig;
  rig.Join({"master", "next"});
  std::vector<Hunter*> hunters;
  for (size_t i = 0; i < 2; ++i) {
    App::CurrentScope scope(rig.A(i));
    GameObject* go = PlaceHunter(rig.A(i), Vec3(0), Quat(1, 0, 0, 0));
    ASSERT_NE(go, nullptr);
    Hunter* hunter = go->GetComponent<Hunter>();
    HunterTuning tuning = hunter->Tuning();
    tuning.startIdle = true;
    hunter->SetTuning(tuning);
    hunters.push_back(go->GetComponent<Hunter>());
  }
  EXPECT_EQ(hunters[0]->GetComponent<net::ReplicatedView>()->Id(),
            hunters[1]->GetComponent<net::ReplicatedView>()->Id());
  rig.Tick(5);
  ASSERT_NE(hunters[0]->StateController()->State(), nullptr);
  EXPECT_NE(dynamic_cast<IdleState*>(hunters[0]->StateController()->State()), nullptr);
  EXPECT_EQ(hunters[1]->StateController()->State(), nullptr);
  net::RoomService::Of(rig.A(0)).Client().LeaveRoom();
  ASSERT_TRUE(rig.TickUntil([&] { return net::RoomService::Of(rig.A(1)).Client().IsMaster(); }, 20));
  rig.Tick();
  EXPECT_NE(dynamic_cast<WalkingHunterState*>(hunters[1]->StateController()->State()), nullptr);
}

}  // namespace
}  // namespace doz::test
