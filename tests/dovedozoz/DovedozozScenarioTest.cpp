// The Dozivaduv over the loopback, driven through the input layer: the area
// attack, the head attack, the ghost form and its rules, its replicated bars
// and the calls only its owner may send.
#include <glm/geometric.hpp>

#include "content/WorldConventions.h"
#include "dovedozoz/DovedozozRespawnBlock.h"
#include "engine/net/CallBounds.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "tests/dovedozoz/DovedozozFixture.h"

namespace doz::test {
namespace {

PlayerId IdOf(App& app) { return net::RoomService::Of(app).LocalPlayerId(); }

TEST(DovedozozScenario, TheAreaAttackFreezesExactlyTheHumansInItsRadiusAfterTheChargeUpOnEveryClient) {
  DovedozozRig rig;
  rig.Join({"monster", "near1", "near2", "far"});
  DovedozozController& d = rig.Spawn(Vec3(0));
  PlayerController* near1 = rig.Human(1, Vec3(2, 0, 2));
  PlayerController* near2 = rig.Human(2, Vec3(-3, 0, -1));
  PlayerController* far = rig.Human(3, Vec3(8, 0, 0));
  rig.Tick(5);
  // Q in ghost form does nothing.
  ASSERT_TRUE(d.IsGhost());
  rig.In(0).Touch().PressButton(KeyCode::Q);
  rig.Tick(3);
  EXPECT_FALSE(d.States()->IsAoeCast());
  rig.In(0).Touch().ReleaseButton(KeyCode::Q);
  DovedozozTuning quick = d.Tuning();
  quick.aoeCooldown = 0.2f;
  d.SetTuning(quick);
  d.States()->CmdToGhostForm(false);
  rig.Tick(15);
  ASSERT_FALSE(d.IsGhost());
  ASSERT_FALSE(d.States()->IsAoeCooldown());

  rig.In(0).Touch().PressButton(KeyCode::Q);
  rig.Tick(50);  // 1 s of the 1.5 s charge-up: nobody frozen yet, and the monster stands
  EXPECT_TRUE(d.States()->IsAoeCast());
  EXPECT_TRUE(rig.clients[0].ddisplay->castSlider);
  for (size_t v = 0; v < 4; ++v)
    for (PlayerController* h : {near1, near2, far}) EXPECT_FALSE(rig.FrozenOn(v, *h)) << v;
  EXPECT_TRUE(rig.Copy(1)->GetComponent<Animator>()->GetBool("CastAOE"));
  rig.Tick(30);
  EXPECT_FALSE(d.States()->IsAoeCast());
  EXPECT_TRUE(d.States()->IsAoeCooldown());
  rig.Tick(5);
  for (size_t v = 0; v < 4; ++v) {
    EXPECT_TRUE(rig.FrozenOn(v, *near1)) << "client " << v;
    EXPECT_TRUE(rig.FrozenOn(v, *near2)) << "client " << v;
    EXPECT_FALSE(rig.FrozenOn(v, *far)) << "client " << v;
  }
  EXPECT_FALSE(near1->CanMove());
  EXPECT_TRUE(far->CanMove());
  // The volume closes after its delay.
  rig.Tick(30);
  for (size_t v = 0; v < 4; ++v) EXPECT_FALSE((v == 0 ? &d : rig.Copy(v))->States()->IsFreezeZoneActive()) << v;
  rig.In(0).Touch().ReleaseButton(KeyCode::Q);
}

TEST(DovedozozScenario, ReleasingQBeforeTheChargeUpEndsCancelsItWithoutCooldown) {
  DovedozozRig rig;
  rig.Join({"monster", "human"});
  DovedozozController& d = rig.Spawn(Vec3(0));
  PlayerController* human = rig.Human(1, Vec3(2, 0, 2));
  DovedozozTuning quick = d.Tuning();
  quick.aoeCooldown = 0.1f;
  d.SetTuning(quick);
  d.States()->CmdToGhostForm(false);
  rig.Tick(10);
  rig.In(0).Touch().PressButton(KeyCode::Q);
  rig.Tick(30);
  rig.In(0).Touch().ReleaseButton(KeyCode::Q);
  rig.Tick(60);
  EXPECT_FALSE(d.States()->IsAoeCast());
  EXPECT_FALSE(d.States()->IsAoeCooldown());
  EXPECT_FALSE(rig.FrozenOn(0, *human));
  EXPECT_FALSE(rig.FrozenOn(1, *human));
  EXPECT_FALSE(rig.Copy(1)->GetComponent<Animator>()->GetBool("CastAOE"));
}

// Puts the human where the crosshair's ray crosses chest height.
Vec3 InTheCrosshair(DovedozozRig& rig, float chest = 1.2f) {
  DovedozozAttackController& a = *rig.monster->AttackController();
  Vec3 origin, dir;
  EXPECT_TRUE(a.ScreenPointToRay(a.CrosshairPixel(), origin, dir));
  // Solves origin.y + t * dir.y = chest: from 3 m up with dir.y at -0.36, t is -1.8 / -0.36 = 5.
  // The ray must slope towards chest height, since a level one divides by zero and one sloping
  // away puts the point behind the camera.
  float t = (chest - origin.y) / dir.y;
  Vec3 p = origin + dir * t;
  return Vec3(p.x, 0, p.z);
}

// Solid form, the camera tilted down until the crosshair crosses chest height
// a few metres ahead, well within the head's reach whatever the rig's layout.
void Solid(DovedozozRig& rig) {
  rig.monster->States()->CmdToGhostForm(false);
  App::CurrentScope scope(rig.A(0));
  CameraController* camera = rig.A(0).GetInstance<CameraController>();
  rig.Tick(50);
  for (float tilt = 8; tilt <= 35; tilt += 1) {
    camera->pivotAngle = tilt;
    rig.Tick(10);
    Vec3 spot = InTheCrosshair(rig);
    if (spot.z > 4 && spot.z < 7) return;
  }
  ADD_FAILURE() << "no tilt puts the crosshair 4 to 7 m ahead";
}

TEST(DovedozozScenario, TheHeadLocksOnAHumanInTheCrosshairFollowsHimAndHurtsHimAtTheHead) {
  DovedozozRig rig;
  rig.Join({"monster", "human"});
  DovedozozController& d = rig.Spawn(Vec3(0));
  Solid(rig);
  Vec3 spot = InTheCrosshair(rig);
  ASSERT_GT(spot.z, 3);
  ASSERT_LT(spot.z, 10);
  PlayerController* human = rig.Human(1, spot);
  rig.Tick(10);
  DovedozozAttackController& attack = *d.AttackController();
  PlayerController* copy = rig.On<PlayerController>(0, *human);
  // Client 0 aims at what stands in its own scene, so the prey is the component of its copy of the
  // human, not of the object client 1 owns.
  ASSERT_EQ(attack.AimedPrey(), copy->PreyComponent());
  EXPECT_TRUE(rig.clients[0].ddisplay->aimLocked);

  // He runs sideways as the head flies; the head follows him.
  rig.Press(0, KeyCode::E);
  EXPECT_EQ(attack.AttackType(), HeadAttackType::TargetPlayer);
  rig.In(1).Touch().SetJoystick(glm::vec2(1, 0));
  // The attack lasts until the head is back, so the type falling to None marks the end of the
  // whole trip; 100 ticks, 2 s, is the limit.
  ASSERT_TRUE(rig.TickUntil([&] { return attack.AttackType() == HeadAttackType::None; }, 100));
  rig.In(1).Touch().SetJoystick(glm::vec2(0));
  // More than a metre off the spot aimed at, so a head flying to where he first stood would not
  // have met him.
  EXPECT_GT(human->Position().x - spot.x, 1.0f);
  rig.Tick(5);
  EXPECT_FLOAT_EQ(human->HealthComponent()->Hp(), 75);
  EXPECT_FLOAT_EQ(copy->HealthComponent()->Hp(), 75);
  EXPECT_TRUE(rig.A(0).Log().Contains("Target reached Prey."));
  EXPECT_FALSE(d.HeadController()->IsHeadChasing());
  EXPECT_FALSE(rig.Copy(1)->HeadController()->IsMouthOpen());
  // The cooldown runs only once the head is back, and blocks a second attack meanwhile.
  EXPECT_TRUE(attack.IsCooldown());
  rig.Press(0, KeyCode::E);
  EXPECT_EQ(attack.AttackType(), HeadAttackType::None);
}

// A window that is not 1920x1080 (here 1280x1024, its canvas 1350x1080): the
// crosshair rests above the centre of the real picture, and a locked-on head
// is projected with the real size onto the canvas.
TEST(DovedozozScenario, TheCrosshairIsProjectedWithTheRealViewSize) {
  DovedozozRig rig;
  rig.Join({"monster", "human"});
  DovedozozController& d = rig.Spawn(Vec3(0));
  Camera* lens = nullptr;
  {
    App::CurrentScope scope(rig.A(0));
    CameraController* rigCamera = rig.A(0).GetInstance<CameraController>();
    ASSERT_NE(rigCamera, nullptr);
    lens = rigCamera->cameraTransform->gameObject().GetComponent<Camera>();
  }
  ASSERT_NE(lens, nullptr);
  lens->SetPixelSize({1280, 1024});
  rig.clients[0].ddisplay->canvasSize = {1350, 1080};
  Solid(rig);
  DovedozozAttackController& attack = *d.AttackController();
  rig.Tick(5);
  EXPECT_EQ(attack.CrosshairPixel(), glm::vec2(640, 1024 * 0.6f));
  EXPECT_NEAR(rig.clients[0].ddisplay->aim.x, 675, 0.5f);
  EXPECT_NEAR(rig.clients[0].ddisplay->aim.y, 648, 0.5f);
  EXPECT_FALSE(rig.clients[0].ddisplay->aimLocked);

  // A human in the crosshair: locked on, the crosshair on his head near the resting point.
  PlayerController* human = rig.Human(1, InTheCrosshair(rig));
  rig.Tick(10);
  ASSERT_EQ(attack.AimedPrey(), rig.On<PlayerController>(0, *human)->PreyComponent());
  EXPECT_TRUE(rig.clients[0].ddisplay->aimLocked);
  glm::vec2 aim = rig.clients[0].ddisplay->aim;
  EXPECT_NEAR(aim.x, 675, 60) << "projected onto the real picture, scaled to the canvas";
  EXPECT_GT(aim.y, 0);
  EXPECT_LT(aim.y, 1080);
}

TEST(DovedozozScenario, TheHeadComesBackFromAWallAndAtFullStretch) {
  DovedozozRig rig;
  rig.Join({"monster", "human"}, {WallSpec{Vec3(0, 2, 6), Vec3(8, 4, 0.2f)}});
  DovedozozController& d = rig.Spawn(Vec3(0));
  Solid(rig);
  DovedozozAttackController& attack = *d.AttackController();
  HunterHeadController& head = *d.HeadController();
  rig.Press(0, KeyCode::E);
  // No human is spawned in this room, so the crosshair finds no prey and the head flies at the
  // wall 6 m ahead.
  ASSERT_EQ(attack.AttackType(), HeadAttackType::NoTarget);
  EXPECT_LT(attack.AttackDestination().z, 6.0f);
  float furthest = 0;
  ASSERT_TRUE(rig.TickUntil(
      [&] {
        // The furthest point is kept while polling, since by the time the attack ends the head is
        // back and its position no longer tells how far it went.
        furthest = std::max(furthest, head.HeadPosition().z);
        return attack.AttackType() == HeadAttackType::None;
      },
      100));
  // Beyond 3 m shows that the head really flew; below 6 m shows that it did not pass the wall.
  EXPECT_LT(furthest, 6.0f);
  EXPECT_GT(furthest, 3.0f);
  EXPECT_TRUE(rig.A(0).Log().Contains("Target reached.") || rig.A(0).Log().Contains("Head failed."));
  rig.A(0).Log().ClearCaptured();

  // Out in the open a fleeing human drags the head out to its full stretch.
  DovedozozRig open;
  // A second room with its own apps, so neither the wall nor the first room's log reaches these
  // checks.
  open.Join({"monster", "human"});
  DovedozozController& m = open.Spawn(Vec3(0));
  Solid(open);
  PlayerController* human = open.Human(1, InTheCrosshair(open));
  open.Tick(10);
  ASSERT_NE(m.AttackController()->AimedPrey(), nullptr);
  // He is locked on first and already running straight away from the monster when E comes, so the
  // head has to chase him from behind; it gets 150 ticks, 3 s, for the longer trip.
  open.In(1).Touch().SetJoystick(glm::vec2(0, 1));
  open.Tick(3);
  open.Press(0, KeyCode::E);
  ASSERT_TRUE(open.TickUntil([&] { return m.AttackController()->AttackType() == HeadAttackType::None; }, 150));
  open.In(1).Touch().SetJoystick(glm::vec2(0));
  EXPECT_TRUE(open.A(0).Log().Contains("Head failed."));
  open.Tick(5);
  EXPECT_FLOAT_EQ(human->HealthComponent()->Hp(), 100);
}

// A door that counts the door openers that touch it.
struct CountingDoor : Component, TriggerListener {
  int opened = 0;
  void OnTriggerEnter(Collider& other) override { opened += other.gameObject().CompareTag(world::HunterTag); }
};

TEST(DovedozozScenario, TheGhostIsInvisibleToHumansMeetsNoBodyAndOpensNoDoor) {
  DovedozozRig rig;
  rig.Join({"monster", "human"});
  DovedozozController& d = rig.Spawn(Vec3(0, 0, 4));
  PlayerController* human = rig.Human(1, Vec3(0, 0, 0));
  CountingDoor* door;
  {
    App::CurrentScope scope(rig.A(0));
    GameObject& go = rig.A(0).CreateGameObject("Door");
    go.transform().SetPosition(Vec3(0, 1, 4));
    auto& box = go.AddComponent<BoxCollider>();
    box.SetSize(Vec3(2, 2, 2));
    box.SetIsTrigger(true);
    door = &go.AddComponent<CountingDoor>();
  }
  rig.Tick(10);
  ASSERT_TRUE(d.IsGhost());
  EXPECT_FALSE(d.States()->CanOpenDoors());
  EXPECT_EQ(door->opened, 0);
  // Seen by the human: nothing. Its own player still sees it.
  EXPECT_FALSE(rig.Copy(1)->States()->Parts().modelView->activeSelf());
  EXPECT_FALSE(rig.Copy(1)->gameObject().transform().Find("HeadRoot")->gameObject().activeSelf());
  EXPECT_TRUE(d.States()->Parts().modelView->activeSelf());
  EXPECT_TRUE(rig.clients[0].ddisplay->ghostVision);
  // The human walks straight through it.
  rig.In(1).Touch().SetJoystick(glm::vec2(0, 1));
  rig.Tick(60);
  rig.In(1).Touch().SetJoystick(glm::vec2(0));
  EXPECT_GT(human->Position().z, 7);

  // Solid: seen, in the way, and the door opens.
  d.States()->CmdToGhostForm(false);
  rig.Tick(10);
  EXPECT_TRUE(rig.Copy(1)->States()->Parts().modelView->activeSelf());
  EXPECT_TRUE(d.States()->CanOpenDoors());
  EXPECT_GE(door->opened, 1);
  rig.In(1).Touch().SetJoystick(glm::vec2(0, -1));
  rig.Tick(60);
  rig.In(1).Touch().SetJoystick(glm::vec2(0));
  EXPECT_GT(human->Position().z, 4.5f);
}

TEST(DovedozozScenario, TheGhostTakesSolidFormOnlyWhenTheRulesAllow) {
  DovedozozRig rig;
  rig.Join({"monster", "human"}, {WallSpec{Vec3(0, 2, 5), Vec3(10, 4, 0.2f)}});
  DovedozozController& d = rig.Spawn(Vec3(0));
  // Behind the wall and close: out of sight but near.
  PlayerController* human = rig.Human(1, Vec3(0, 0, 7));
  DovedozozGhostStatusController& status = *d.GhostStatus();
  // The test carries the human about by hand, faster than he could run.
  net::CallBounds::Of(rig.A(0)).Set("poseSlack", 1000);
  auto moveHuman = [&](Vec3 to) {
    human->Mover()->SetEnabled(false);
    human->transform().SetPosition(to);
    human->Mover()->SetEnabled(true);
    rig.Tick(10);
  };
  rig.clients[0].dmatch->firstDoorOpen = false;
  rig.Tick(5);
  rig.Press(0, KeyCode::G);
  EXPECT_TRUE(d.IsGhost());
  EXPECT_EQ(status.Status(), GhostStatus::GameNotStarted);

  rig.clients[0].dmatch->firstDoorOpen = true;
  rig.Press(0, KeyCode::G);
  EXPECT_TRUE(d.IsGhost());
  EXPECT_EQ(status.Status(), GhostStatus::PlayersClose);

  moveHuman(Vec3(0, 0, -15));  // far, in plain sight
  rig.Press(0, KeyCode::G);
  EXPECT_TRUE(d.IsGhost());
  EXPECT_EQ(status.Status(), GhostStatus::PlayerSeeYou);

  moveHuman(Vec3(0, 0, 15));  // far, behind the wall
  rig.Press(0, KeyCode::G);
  rig.Tick(3);
  EXPECT_FALSE(d.IsGhost());
  EXPECT_FALSE(rig.Copy(1)->IsGhost());
  EXPECT_EQ(status.Status(), GhostStatus::None);

  // Back to ghost needs the hide cooldown, then a cooldown before it may come back.
  DovedozozVisibilityController& vis = *d.Visibility();
  rig.Press(0, KeyCode::G);
  EXPECT_FALSE(d.IsGhost());
  EXPECT_EQ(vis.Status(), DovedozozVisibilityStatus::HideCooldown);
  rig.Tick(static_cast<int>(vis.Tuning().hideCooldown / 0.02f) + 5);
  rig.Press(0, KeyCode::G);
  rig.Tick(3);
  EXPECT_TRUE(d.IsGhost());
  rig.Press(0, KeyCode::G);
  EXPECT_TRUE(d.IsGhost());
  EXPECT_EQ(status.Status(), GhostStatus::RespawnCooldown);
  EXPECT_TRUE(rig.A(0).FindObjectOfType<DovedozozRespawnBlock>(true) == nullptr ||
              rig.A(0).FindObjectOfType<DovedozozRespawnBlock>(true)->LastStatus() ==
                  static_cast<int32_t>(GhostStatus::RespawnCooldown));
}

TEST(DovedozozScenario, ItsBarsFollowItsHealthEverywhereAndTheMasterCreditsTheHitter) {
  DovedozozRig rig;
  rig.Join({"monster", "human"});
  DovedozozController& d = rig.Spawn(Vec3(0));
  rig.Human(1, Vec3(0, 0, 3));
  rig.Tick(5);
  // In ghost form a blow changes its health but reports nothing.
  rig.Copy(1)->HealthComponent()->CmdDamage(30, IdOf(rig.A(1)));
  rig.Tick(5);
  EXPECT_FLOAT_EQ(d.HealthComponent()->Hp(), 270);
  EXPECT_FLOAT_EQ(rig.clients[1].ddisplay->health, 1.0f);
  EXPECT_TRUE(rig.clients[0].roster->dovedozozHits.empty());

  d.States()->CmdToGhostForm(false);
  rig.Tick(5);
  rig.Copy(1)->HealthComponent()->CmdDamage(30, IdOf(rig.A(1)));
  rig.Tick(5);
  for (size_t v = 0; v < 2; ++v) EXPECT_FLOAT_EQ(rig.clients[v].ddisplay->health, 240.0f / 300.0f) << v;
  EXPECT_EQ(rig.clients[0].roster->dovedozozHits, (std::vector<PlayerId>{IdOf(rig.A(1))}));
  // A heal moves the bars and credits nobody.
  d.HealthComponent()->CmdHeal(30);
  rig.Tick(5);
  EXPECT_FLOAT_EQ(rig.clients[1].ddisplay->health, 0.9f);
  EXPECT_EQ(rig.clients[0].roster->dovedozozHits.size(), 1u);

  // Killed: it lies down everywhere; R brings it back as a ghost with a full respawn cooldown.
  // Three of the hardest hits a call may carry.
  for (int i = 0; i < 3; ++i) {
    rig.Copy(1)->HealthComponent()->CmdDamage(100, IdOf(rig.A(1)));
    rig.Tick(2);
  }
  rig.Tick(3);
  EXPECT_TRUE(rig.Copy(1)->GetComponent<Animator>()->GetBool("KnockOut"));
  EXPECT_FALSE(d.Mover()->enabled());
  rig.Press(0, KeyCode::R);
  rig.Tick(5);
  EXPECT_TRUE(d.IsGhost());
  EXPECT_FALSE(d.IsDead());
  EXPECT_FLOAT_EQ(rig.Copy(1)->HealthComponent()->Hp(), 300);
  EXPECT_EQ(d.GhostStatus()->Status(), GhostStatus::RespawnCooldown);
  EXPECT_NEAR(d.GhostStatus()->RespawnCooldownTime(), d.GhostStatus()->RespawnCooldown(), 0.3f);
}

TEST(DovedozozScenario, CallsFromAClientThatDoesNotOwnItAreRefusedWithALogLine) {
  DovedozozRig rig;
  rig.Join({"monster", "intruder"});
  DovedozozController& d = rig.Spawn(Vec3(0));
  d.States()->CmdToGhostForm(false);
  rig.Tick(5);
  net::ReplicatedView* theirs = rig.Copy(1)->View();
  theirs->RPC("RpcToGhostForm", net::RpcTarget::All, true);
  theirs->RPC("RpcCastAOE", net::RpcTarget::All, true);
  theirs->RPC("RpcAttackAOE", net::RpcTarget::All);
  theirs->RPC("RpcDisableHeadAnim", net::RpcTarget::All, true);
  theirs->RPC("RpcDie", net::RpcTarget::All, std::string("Player"));
  rig.Tick(5);
  for (size_t v = 0; v < 2; ++v) {
    DovedozozController* m = v == 0 ? &d : rig.Copy(v);
    EXPECT_FALSE(m->IsGhost()) << v;
    EXPECT_FALSE(m->States()->IsFreezeZoneActive()) << v;
    EXPECT_FALSE(m->GetComponent<Animator>()->GetBool("CastAOE")) << v;
    EXPECT_FALSE(m->GetComponent<Animator>()->GetBool("KnockOut")) << v;
    EXPECT_FALSE(m->HeadController()->IsMouthOpen()) << v;
  }
  for (const char* call : {"RpcToGhostForm", "RpcCastAOE", "RpcAttackAOE", "RpcDisableHeadAnim", "RpcDie"})
    EXPECT_TRUE(rig.A(0).Log().Contains(fmt::format(
        "RPC \"{}\" on view {} (Dovedozoz) from player 2 refused: only its controller sends it", call, d.View()->Id())))
        << call;
}

}  // namespace
}  // namespace doz::test
