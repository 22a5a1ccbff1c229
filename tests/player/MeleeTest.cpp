// Melee on one client: the damage window, the boosts, the weapon in the hand.
#include <gtest/gtest.h>

#include "engine/WallClock.h"
#include "engine/physics/SphereCollider.h"
#include "player/AttackTrigger.h"
#include "player/PlayerMotor.h"
#include "player/Weapon.h"
#include "progression/BoostManager.h"
#include "tests/player/PlayerFixture.h"

namespace doz::test {
namespace {

// A client that never joins a room, with the floor and the templates ready but no character yet.
// Tests spawn what they need, so boosts can be set before the character exists.
struct Offline {
  App app{AppConfig{.name = "melee", .seed = 3}};
  App::CurrentScope scope{app};
  Offline() {
    app.SetFixedFrameTime(0.02f);
    RegisterHumanTemplates(app);
    RegisterDummy(app);
    BuildTestScene(app, {});
  }
  void Boost(BoostType b) { BoostManager::SetBoostTime(b, WallClock::Of(app).Now()); }
  // Every call spawns another character at the origin, so a test calls it once and keeps the
  // reference.
  PlayerController& Player() {
    return *net::RoomService::Of(app)
                .Instantiate(HumanTemplateName, Vec3(0), Quat(1, 0, 0, 0))
                ->GetComponent<PlayerController>();
  }
  Health& Dummy(Vec3 at) {
    return *net::RoomService::Of(app).Instantiate("Dummy", at, Quat(1, 0, 0, 0))->GetComponent<Health>();
  }
};

TEST(AttackTrigger, AnUninitialisedTriggerLogsItsNameAndStaysShut) {
  Offline o;
  GameObject& go = o.app.CreateGameObject("Spikes");
  auto& t = go.AddComponent<AttackTrigger>();
  // Switched off beforehand, so that finding it inactive at the end proves the refused Enable did
  // not open it.
  go.SetActive(false);
  t.Enable(0.3f);
  EXPECT_TRUE(o.app.Log().Contains("Trying to enable AttackTrigger 'Spikes' that is not initialized."));
  EXPECT_FALSE(go.activeSelf());
}

TEST(AttackTrigger, ASecondEnableRestartsTheWindowAndTriggerCollidersAreIgnored) {
  Offline o;
  GameObject& go = o.app.CreateGameObject("Bite");
  go.AddComponent<SphereCollider>().SetIsTrigger(true);
  auto& t = go.AddComponent<AttackTrigger>();
  t._targetTags = {"Player"};
  // Sets the damage to 10, which explains the drop from 100 to 90 below. It has to come before
  // Enable, which refuses an uninitialised trigger.
  t.Init(10);
  t.Enable(0.3f);
  o.app.Tick(0.2f);
  t.Enable(0.3f);
  o.app.Tick(0.25f);
  EXPECT_TRUE(t.IsOpen());  // 0.45 s after the first, 0.25 after the second
  // Now 0.35 s after the second Enable, past its 0.3 s window.
  o.app.Tick(0.1f);
  EXPECT_FALSE(t.IsOpen());
  // A trigger-collider target is passed by.
  GameObject& target = o.app.CreateGameObject("Ghost");
  target.SetTag("Player");
  auto& c = target.AddComponent<SphereCollider>();
  c.SetIsTrigger(true);
  auto& h = target.AddComponent<Health>();
  // The handler is called directly while the window is shut. It still deals damage further down,
  // so it checks the target's collider and tag but not whether the window is open.
  t.OnTriggerEnter(c);
  EXPECT_FLOAT_EQ(h.Hp(), 100);
  c.SetIsTrigger(false);
  t.OnTriggerEnter(c);
  EXPECT_FLOAT_EQ(h.Hp(), 90);
  // An empty tag list matches nothing.
  t._targetTags.clear();
  t.OnTriggerEnter(c);
  EXPECT_FLOAT_EQ(h.Hp(), 90);
}

TEST(Weapon, TheDamageBoostRaisesAHitByThirtyPercentAndVampirismReturnsThirtyPercentOfIt) {
  Offline o;
  // Both boosts are running before the character spawns with its axe. The numbers: 25 * 1.3 = 32.5
  // damage, and 30 percent of that returns 9.75 health.
  o.Boost(BoostType::Damage);
  o.Boost(BoostType::Vampirism);
  PlayerController& p = o.Player();
  Health& target = o.Dummy(Vec3(0, 0, 2));
  o.app.Tick();
  Weapon* axe = p.Attacker()->Axe();
  ASSERT_NE(axe, nullptr);
  EXPECT_FLOAT_EQ(axe->AtkTrigger()->Damage(), 25 * 1.3f);
  target.CmdSetArmor(100);  // the hit only dents armor: the attacker heals all the same
  // Brings the attacker down to 60 first, as healing could not show at full health. The hit then
  // lifts it to 69.75, while the target's armor falls to 67.5.
  p.HealthComponent()->RpcDamage(40, -1);
  axe->AtkTrigger()->OnTriggerEnter(*target.GetComponent<Collider>());
  EXPECT_FLOAT_EQ(target.Armor(), 100 - 32.5f);
  EXPECT_FLOAT_EQ(p.HealthComponent()->Hp(), 60 + 32.5f * 0.3f);
  // The character's own body never takes its own blow.
  axe->AtkTrigger()->_targetTags.push_back("Player");
  axe->AtkTrigger()->OnTriggerEnter(*p.Mover());
  EXPECT_FLOAT_EQ(p.HealthComponent()->Hp(), 60 + 32.5f * 0.3f);
}

TEST(Weapon, OutsideARoomTheWeaponShowsAndHidesAtOnceAndAttackingWithoutOneLogs) {
  Offline o;
  PlayerController& p = o.Player();
  o.app.Tick();
  PlayerAttacker& a = *p.Attacker();
  EXPECT_TRUE(a.IsWeaponShown());
  EXPECT_TRUE(a._handHolder->activeSelf());
  EXPECT_TRUE(p.GetComponent<Animator>()->GetBool("AxeIdle"));
  // No frame runs between this call and the checks, so the switch from hand to back must happen
  // within the call itself.
  a.HideWeapon();
  EXPECT_FALSE(a._handHolder->activeSelf());
  EXPECT_TRUE(a._onBackHolder->activeSelf());
  EXPECT_FALSE(p.GetComponent<Animator>()->GetBool("AxeIdle"));
  a.currentWeapon = nullptr;
  a.ToAttackMode(true);
  EXPECT_TRUE(o.app.Log().Contains("Trying to attack, but no current weapon set."));
}

TEST(Weapon, HoldingAttackSwingsAndEachSwingOpensTheWindowOnce) {
  Offline o;
  PlayerController& p = o.Player();
  Health& target = o.Dummy(Vec3(0.5f, 0, 2));
  o.app.Tick();
  // Declared before the subscription whose callback fills it, so it is destroyed after it.
  std::vector<float> hits;
  auto sub = target.HealthChangedEvent.Subscribe([&](int32_t who, float, float d) {
    EXPECT_EQ(who, kNoPlayer);  // alone: the attacker has no player number
    hits.push_back(d);
  });
  Input::Of(o.app).Touch().PressButton(KeyCode::Space);
  // A swing lasts 0.9 s, so a third window would open only at 2.1 s, after the button is released.
  for (int f = 0; f < 100; ++f) o.app.Tick();  // two seconds: windows at 0.3 s and 1.2 s
  Input::Of(o.app).Touch().ReleaseButton(KeyCode::Space);
  o.app.Tick();
  // Exactly two entries: a window that hit the same target on several frames would add more.
  EXPECT_EQ(hits, (std::vector<float>{-25, -25}));
  EXPECT_TRUE(p.Motor()->HasAttackTarget() || !p.Motor()->IsAttackMode());
  EXPECT_FALSE(p.Motor()->IsAttackMode());
}

}  // namespace
}  // namespace doz::test
