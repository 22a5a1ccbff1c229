// Three clients over the loopback, each with its human character, driven
// through the input layer.
#include "engine/audio/AudioSource.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/MeshRenderer.h"
#include "player/AttackTrigger.h"
#include "player/EquipmentView.h"
#include "player/PlayerMotor.h"
#include "player/PlayerStates.h"
#include "player/RagdollController.h"
#include "player/Weapon.h"
#include "tests/player/PlayerFixture.h"

namespace doz::test {
namespace {

TEST(PlayerScenario, TheOwnerWalksAndTheOthersSeeTheCharacterFollowWithinTheSendRatesLag) {
  PlayerRig rig;
  rig.Fill({"a", "b", "c"});
  PlayerController& a = *rig.clients[0].own;
  Vec3 start = a.Position();
  rig.In(0).Touch().SetJoystick(glm::vec2(0, 1));
  float worst = 0;
  for (int f = 0; f < 50; ++f) {
    rig.Tick();
    for (size_t viewer : {1u, 2u})
      worst = std::max(worst, glm::distance(rig.CopyOf(0, viewer)->Position(), a.Position()));
  }
  // One second at run speed along the camera's forward (+z at rest).
  EXPECT_NEAR(a.Position().z - start.z, 10.0f, 1.0f);
  EXPECT_NEAR(a.Position().x, start.x, 0.05f);
  // Never further behind than what two send intervals at run speed cover.
  EXPECT_LT(worst, 10.0f * 0.2f + 0.5f);
  rig.In(0).Touch().SetJoystick(glm::vec2(0));
  rig.Tick(40);
  for (size_t viewer : {1u, 2u}) EXPECT_LT(glm::distance(rig.CopyOf(0, viewer)->Position(), a.Position()), 0.05f);
  // The copies never move themselves.
  EXPECT_FALSE(rig.CopyOf(0, 1)->CanMove());
}

TEST(PlayerScenario, ASwingHitsOncePerWindowArmorFirstAndEveryClientAgrees) {
  PlayerRig rig;
  rig.Fill({"a", "b", "c"});
  App& master = *rig.clients[0].app;
  GameObject* dummy;
  {
    App::CurrentScope scope(master);
    dummy = net::RoomService::Of(master).InstantiateRoomObject("Dummy", Vec3(3, 0, 2.0f), Quat(1, 0, 0, 0));
  }
  ASSERT_NE(dummy, nullptr);
  ViewId dummyId = dummy->GetComponent<net::ReplicatedView>()->Id();
  dummy->GetComponent<Health>()->CmdSetArmor(10);
  rig.Tick(5);
  std::vector<Health*> copies;
  std::vector<std::vector<std::string>> seen(3);
  std::vector<Subscription> subs;
  for (size_t i = 0; i < 3; ++i) {
    Health* h = net::RoomService::Of(*rig.clients[i].app).FindView(dummyId)->GetComponent<Health>();
    copies.push_back(h);
    subs.push_back(h->ArmorChangeEvent.Subscribe(
        [&seen, i](int32_t who, float armor) { seen[i].push_back(fmt::format("armor:{}:{}", who, armor)); }));
    subs.push_back(h->HealthChangedEvent.Subscribe([&seen, i](int32_t who, float hp, float delta) {
      seen[i].push_back(fmt::format("hp:{}:{}:{}", who, hp, delta));
    }));
  }
  // b stands at x = 3 facing +z; the dummy is 2 m ahead. One swing lasts 0.9 s, its window opens at 0.3 s.
  PlayerController& b = *rig.clients[1].own;
  Weapon* axe = b.Attacker()->Axe();
  ASSERT_NE(axe, nullptr);
  rig.In(1).Touch().PressButton(KeyCode::Space);
  rig.Tick(33);  // a little over 0.6 s: one window opened and closed
  EXPECT_TRUE(b.Motor()->HasAttackTarget());
  EXPECT_FALSE(axe->AtkTrigger()->IsOpen());
  rig.Tick(5);
  // 25 damage: 10 into the armor, 15 through.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i], (std::vector<std::string>{"armor:2:0", "hp:2:85:-15"})) << "client " << i;
    EXPECT_FLOAT_EQ(copies[i]->Hp(), 85);
  }
  rig.Tick(42);  // a second swing, a second window
  rig.In(1).Touch().ReleaseButton(KeyCode::Space);
  rig.Tick(60);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].size(), 3u) << "client " << i;
    EXPECT_FLOAT_EQ(copies[i]->Hp(), 60);
  }
  // The whoosh sounded on the attacker's weapon.
  EXPECT_NE(axe->GetComponent<AudioSource>()->clip(), nullptr);
}

// A swing with the weapon put away (the hand holder switched off on every
// client): no window opens, nothing is logged as an error, and none is left
// open for when the weapon comes back.
TEST(PlayerScenario, ASwingWithTheWeaponPutAwayOpensNoWindowAndLeavesNoneOpen) {
  PlayerRig rig;
  rig.Fill({"a", "b"});
  PlayerController& a = *rig.clients[0].own;
  Weapon* axe = a.Attacker()->Axe();
  ASSERT_NE(axe, nullptr);
  {
    App::CurrentScope scope(*rig.clients[0].app);
    a.Attacker()->HideWeapon();
  }
  rig.Tick(5);
  rig.In(0).Touch().PressButton(KeyCode::Space);
  rig.Tick(40);
  rig.In(0).Touch().ReleaseButton(KeyCode::Space);
  rig.Tick(20);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_FALSE(rig.clients[i].app->Log().Contains("Routine not started")) << "client " << i;
  EXPECT_FALSE(axe->AtkTrigger()->gameObject().activeSelf()) << "no window waits for the weapon";
  {
    App::CurrentScope scope(*rig.clients[0].app);
    a.Attacker()->SetWeapon(axe);
  }
  rig.Tick(2);
  EXPECT_FALSE(axe->AtkTrigger()->IsOpen());
}

TEST(PlayerScenario, DeathLaysTheBodyAsARagdollEverywhereAndRespawnRestoresIt) {
  PlayerRig rig;
  rig.Fill({"a", "b", "c"});
  PlayerController& c = *rig.clients[2].own;
  // A zombie's blow (attacker -1) comes from the master, which runs the zombies.
  rig.CopyOf(2, 0)->HealthComponent()->CmdDamage(100, kNoPlayer);
  rig.Tick(6);
  for (size_t viewer : {0u, 1u}) {
    PlayerController* copy = rig.CopyOf(2, viewer);
    EXPECT_TRUE(copy->IsDead()) << viewer;
    EXPECT_TRUE(copy->GetComponentInChildren<RagdollController>(true)->IsEnabled()) << viewer;
    EXPECT_FALSE(copy->Mover()->enabled());
  }
  EXPECT_TRUE(c.IsDead());
  EXPECT_TRUE(c.GetComponentInChildren<RagdollController>(true)->IsEnabled());
  EXPECT_EQ(rig.clients[2].app->GetInstance<CameraController>()->targetTransform.Get(),
            c.States()->Parts().ragdollRoot.Get());
  EXPECT_NE(std::find(rig.clients[2].display->calls.begin(), rig.clients[2].display->calls.end(), "Panel0:true"),
            rig.clients[2].display->calls.end());
  // The bones fall under gravity and the push.
  Vec3 pelvis = c.States()->Parts().ragdollRoot->position();
  rig.Tick(40);
  EXPECT_LT(c.States()->Parts().ragdollRoot->position().y, pelvis.y - 0.2f);

  // The respawn key asks the rules, which respawn the player in a cage.
  rig.In(2).Touch().PressButton(KeyCode::R);
  rig.Tick();
  rig.In(2).Touch().ReleaseButton(KeyCode::R);
  rig.Tick(20);
  for (size_t viewer : {0u, 1u, 2u}) {
    PlayerController* copy = viewer == 2 ? &c : rig.CopyOf(2, viewer);
    EXPECT_FALSE(copy->IsDead()) << viewer;
    EXPECT_TRUE(copy->IsPrisoner()) << viewer;
    EXPECT_FALSE(copy->GetComponentInChildren<RagdollController>(true)->IsEnabled()) << viewer;
    EXPECT_TRUE(copy->Mover()->enabled());
    EXPECT_FLOAT_EQ(copy->HealthComponent()->Hp(), 100);
    EXPECT_FALSE(copy->HealthComponent()->IsDead());
    EXPECT_LT(glm::distance(copy->Position(), Vec3(6, 0, 0)), 0.1f) << viewer;
  }
  EXPECT_EQ(rig.clients[2].match->calls, (std::vector<std::string>{"RespawnPlayer:true"}));
  EXPECT_EQ(rig.clients[2].app->GetInstance<CameraController>()->targetTransform.Get(), &c.transform());
  // The bones are back in their rest pose under the living body.
  EXPECT_NEAR(c.States()->Parts().ragdollRoot->localPosition().y, 0.9f, 1e-4f);
}

TEST(PlayerScenario, EveryStateChangeArrivesEverywhere) {
  PlayerRig rig;
  rig.Fill({"a", "b", "c"});
  PlayerController& a = *rig.clients[0].own;
  auto all = [&](auto&& check) {
    for (size_t viewer = 0; viewer < 3; ++viewer) check(viewer == 0 ? &a : rig.CopyOf(0, viewer), viewer);
  };
  a.States()->CmdSetMarked(true);
  rig.Tick(4);
  all([](PlayerController* p, size_t v) {
    EXPECT_TRUE(p->IsMarked()) << v;
    EXPECT_TRUE(p->States()->Parts().smileHead->activeSelf()) << v;
    EXPECT_FALSE(p->Attacker()->IsWeaponShown()) << v;
    EXPECT_TRUE(p->PreyComponent()->IsUnavailable()) << v;
  });
  a.States()->CmdSetMarked(false);
  a.States()->CmdSetPrisoner(true);
  rig.Tick(4);
  all([](PlayerController* p, size_t v) {
    EXPECT_FALSE(p->IsMarked()) << v;
    EXPECT_TRUE(p->Attacker()->IsWeaponShown()) << v;
    EXPECT_TRUE(p->IsPrisoner()) << v;
  });
  EXPECT_EQ(std::count(rig.clients[1].display->calls.begin(), rig.clients[1].display->calls.end(), "Prisoner:1"), 1);
  // A prisoner answers the utility keys but does not walk.
  Vec3 before = a.Position();
  rig.In(0).Touch().SetJoystick(glm::vec2(0, 1));
  rig.In(0).Touch().PressButton(KeyCode::T);
  rig.Tick(10);
  EXPECT_LT(glm::distance(a.Position(), before), 0.05f);
  all([](PlayerController* p, size_t v) { EXPECT_TRUE(p->States()->IsSpeakerIconShown()) << v; });
  rig.In(0).Touch().ReleaseButton(KeyCode::T);
  rig.In(0).Touch().SetJoystick(glm::vec2(0));
  a.States()->CmdGetFreedom();
  a.States()->CmdSetPrisoner(false);
  rig.Tick(4);
  all([](PlayerController* p, size_t v) {
    EXPECT_FALSE(p->IsPrisoner()) << v;
    EXPECT_FALSE(p->States()->IsSpeakerIconShown()) << v;
  });
  EXPECT_EQ(rig.clients[0].match->calls, (std::vector<std::string>{"UnlockCage"}));
  // Frozen everywhere by the freeze key, unfrozen everywhere after the freeze time.
  rig.In(0).SetKey(KeyCode::F, true);
  rig.Tick();
  rig.In(0).SetKey(KeyCode::F, false);
  rig.Tick(4);
  all([](PlayerController* p, size_t v) {
    EXPECT_TRUE(p->IsFrozen()) << v;
    EXPECT_EQ(p->GetComponent<Animator>()->speed(), 0.0f) << v;
  });
  rig.Tick(150);
  all([](PlayerController* p, size_t v) { EXPECT_EQ(p->GetComponent<Animator>()->speed(), 1.0f) << v; });
  EXPECT_FALSE(a.IsFrozen());
  // Slowing is local to each client: a slowing zone tells every client itself.
  rig.CopyOf(0, 1)->States()->SlowDown();
  EXPECT_TRUE(rig.CopyOf(0, 1)->States()->IsSlowDown());
  EXPECT_FALSE(a.States()->IsSlowDown());
}

TEST(PlayerScenario, AtSprintSpeedTheCapsuleNeverPassesAWall) {
  PlayerRig rig;
  rig.Fill({"a", "b", "c"}, {{Vec3(0, 1.5f, 3), Vec3(6, 3, 0.1f)}});
  PlayerController& a = *rig.clients[0].own;
  rig.In(0).SetKey(KeyCode::LeftShift, true);
  rig.Tick(100);
  EXPECT_TRUE(a.Motor()->IsSprintKey());
  EXPECT_FLOAT_EQ(a.Motor()->MoveSpeed(), 14.0f);
  EXPECT_LT(a.Position().z, 3.0f - 0.05f - 0.4f + 0.05f);
  EXPECT_GT(a.Position().z, 2.0f);
  for (size_t viewer : {1u, 2u}) EXPECT_LT(rig.CopyOf(0, viewer)->Position().z, 3.0f);
}

TEST(PlayerScenario, BadRemoteInputIsDroppedWithALogLineAndTheCharacterKeepsItsState) {
  PlayerRig rig;
  rig.Fill({"a", "b", "c"});
  App& a = *rig.clients[0].app;
  App& b = *rig.clients[1].app;
  PlayerController* onB = rig.CopyOf(0, 1);
  net::ReplicatedView* view = onB->View();
  // Its owner's own client, modified: the calls go to the others only.
  auto fromOwner = [&](const char* method, auto... args) {
    net::RoomService& s = net::RoomService::Of(a);
    s.Client().Rpc(view->Id(), method, net::RpcTarget::Others, kNoPlayer, net::ToValues(s.Types(), args...));
  };
  fromOwner("RpcDie", 5);
  fromOwner("RpcSetMarked", true, 3);
  fromOwner("RpcDamage", std::numeric_limits<float>::quiet_NaN(), 2);
  fromOwner("RpcRespawn", Vec3(std::numeric_limits<float>::infinity(), 0, 0), Vec3(0));
  fromOwner("RpcReceiveViewData", std::vector<int32_t>{}, std::vector<int32_t>{2},
            std::vector<std::string>{"no_such_shirt"});
  rig.Tick(4);
  for (size_t viewer = 0; viewer < 3; ++viewer) {
    PlayerController* p = viewer == 0 ? rig.clients[0].own.Get() : rig.CopyOf(0, viewer);
    EXPECT_FALSE(p->IsDead()) << viewer;
    EXPECT_FALSE(p->IsMarked()) << viewer;
    EXPECT_FLOAT_EQ(p->HealthComponent()->Hp(), 100) << viewer;
    EXPECT_LT(glm::length(p->Position()), 0.1f) << viewer;
    // The shirt of the last good view data is still worn.
    EXPECT_TRUE(p->Equip()->transform().Find("trshirt01")->gameObject().activeSelf()) << viewer;
  }
  EXPECT_TRUE(b.Log().Contains("RPC \"RpcDie\""));
  EXPECT_TRUE(b.Log().Contains("RPC \"RpcSetMarked\""));
  EXPECT_TRUE(b.Log().Contains("the damage is not a number"));
  EXPECT_TRUE(b.Log().Contains("the respawn position is not a number"));
  EXPECT_TRUE(b.Log().Contains("unknown catalogue id \"no_such_shirt\""));
  // A state stream with a non-finite position is refused by the copy.
  rooms::Bytes state;
  {
    rooms::ByteWriter w(state);
    for (float f : {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f}) w.F32(f);
  }
  Vec3 before = onB->Position();
  EXPECT_FALSE(view->ReadState(state, 1));
  EXPECT_TRUE(b.Log().Contains("does not read"));
  rig.Tick(3);
  EXPECT_EQ(onB->Position(), before);
}

// A hit is credited to its attacker, so a client may only name itself (or nobody, as traps and zombies do).
TEST(PlayerScenario, ADamageCallNamingAnotherPlayerAsAttackerIsRefusedEverywhere) {
  PlayerRig rig;
  rig.Fill({"a", "b", "c"});
  App& hostile = *rig.clients[2].app;
  PlayerId other = rig.clients[1].own->OwnerId();
  PlayerId self = rig.clients[2].own->OwnerId();
  net::ReplicatedView* victim = rig.CopyOf(0, 2)->View();
  struct Case {
    PlayerId attacker;
    float hpAfter;
  };
  // A nameless hit comes from the master (zombies) or the victim's own client (traps): not from c.
  for (Case c : {Case{other, 100}, Case{self, 70}, Case{kNoPlayer, 70}}) {
    App::CurrentScope scope(hostile);
    victim->RPC("RpcDamage", net::RpcTarget::All, c.attacker == other ? 50.0f : (c.attacker == self ? 30.0f : 10.0f),
                c.attacker);
    rig.Tick(4);
    for (size_t viewer = 0; viewer < 3; ++viewer) {
      PlayerController* p = viewer == 0 ? rig.clients[0].own.Get() : rig.CopyOf(0, viewer);
      EXPECT_FLOAT_EQ(p->HealthComponent()->Hp(), c.hpAfter) << "attacker " << c.attacker << " on client " << viewer;
    }
  }
  for (size_t viewer : {0u, 1u}) {
    EXPECT_TRUE(rig.clients[viewer].app->Log().Contains(fmt::format("it names attacker {}, not its sender", other)));
    EXPECT_TRUE(rig.clients[viewer].app->Log().Contains("a hit without an attacker comes from the master"));
  }
}

TEST(PlayerScenario, ALateJoinerDrawsEveryCharactersLookFromTheBufferedViewData) {
  PlayerRig rig;
  rig.Fill({"a", "b"});
  App& late = rig.net.Add("late");
  // Has to come before Join: the calls that create the existing characters arrive on joining and
  // need the templates by then. It also gives this client index 2 for CopyOf.
  rig.Setup(late, {});
  ASSERT_TRUE(rig.net.Join(late, "match"));
  // The view data was sent before this client joined, so the frames let the buffered calls reach
  // it and dress the copy.
  rig.Tick(10);
  PlayerController* aOnLate = rig.CopyOf(0, 2);
  ASSERT_NE(aOnLate, nullptr);
  for (const char* id : {"hair01_01", "trshirt01", "pants01", "boots01"})
    EXPECT_TRUE(aOnLate->Equip()->transform().Find(id)->gameObject().activeSelf()) << id;
  // The body part under the shirt is switched off, so view data hides parts as well as showing
  // them.
  EXPECT_FALSE(aOnLate->Equip()->transform().Find("Body/Torso")->gameObject().activeSelf());
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

// Keys walk relative to the camera, and the character turns the way it goes:
// away from the camera on W, after the camera has turned too; never toward it.
TEST(PlayerScenario, TheCharacterTurnsTheWayItWalksRelativeToTheCamera) {
  PlayerRig rig;
  rig.Fill({"a", "b"});
  PlayerController& a = *rig.clients[0].own;
  App& app = *rig.clients[0].app;
  auto flat = [](Vec3 v) {
    v.y = 0;
    return glm::length(v) > 1e-5f ? glm::normalize(v) : v;
  };
  auto camForward = [&] {
    App::CurrentScope scope(app);
    return flat(CameraController::Instance()->cameraTransform->forward());
  };
  for (float turn : {0.0f, 40.0f, -90.0f}) {
    SCOPED_TRACE(turn);
    // The mouse turns the rig (a few frames of look input).
    for (int f = 0; f < 5; ++f) {
      rig.In(0).AddMouseDelta(glm::vec2(turn / 5, 0));
      rig.Tick();
    }
    Vec3 start = a.Position();
    rig.In(0).SetKey(KeyCode::W, true);
    rig.Tick(30);
    rig.In(0).SetKey(KeyCode::W, false);
    rig.Tick();
    Vec3 walked = flat(a.Position() - start);
    EXPECT_GT(glm::dot(walked, camForward()), 0.95f) << "W walked off the camera's forward";
    EXPECT_GT(glm::dot(flat(a.transform().forward()), camForward()), 0.9f) << "the character does not face away";
    // S walks toward the camera, facing where it goes.
    rig.In(0).SetKey(KeyCode::S, true);
    rig.Tick(30);
    rig.In(0).SetKey(KeyCode::S, false);
    rig.Tick();
    EXPECT_LT(glm::dot(flat(a.transform().forward()), camForward()), -0.9f);
  }
}

}  // namespace
}  // namespace doz::test

namespace doz::test {
namespace {

// The fallen body keeps the clothes: every bone under a worn garment takes
// its material, and the head its hat or hair.
TEST(PlayerScenario, TheDeadBodyKeepsTheClothes) {
  PlayerRig rig;
  rig.Fill({"a", "b"});
  PlayerController& a = *rig.clients[0].own;
  // Whatever the character wears now, by slot.
  std::map<ShopItemType, std::string> worn;
  for (EquipmentView* v : a.gameObject().GetComponentsInChildren<EquipmentView>(true)) {
    if (!v->gameObject().activeSelf()) continue;
    for (auto slot : {ShopItemType::Outerwear, ShopItemType::Pants, ShopItemType::Hat, ShopItemType::Hair})
      if (v->Slot() == slot) v->gameObject().SetActive(false);
  }
  // Dress it: the first catalogue garment of each slot shown.
  for (EquipmentView* v : a.gameObject().GetComponentsInChildren<EquipmentView>(true))
    if (!worn.count(v->Slot()) && v->GetComponent<MeshRenderer>()) {
      v->gameObject().SetActive(true);
      worn[v->Slot()] = v->GetComponent<MeshRenderer>()->material();
    }
  ASSERT_TRUE(worn.count(ShopItemType::Outerwear) && worn.count(ShopItemType::Pants)) << "no garments to wear";
  a.HealthComponent()->CmdDamage(500, kNoPlayer);
  rig.Tick(6);
  ASSERT_TRUE(a.IsDead());
  std::map<std::string, std::string> bones;
  size_t headWear = 0;
  for (MeshRenderer* m : a.States()->Parts().ragdollRoot->gameObject().GetComponentsInChildren<MeshRenderer>()) {
    std::string bone = m->transform().parent()->gameObject().name();
    if (m->gameObject().name() == "HeadWear") {
      ++headWear;
      continue;
    }
    bones[bone] = m->material();
  }
  EXPECT_EQ(bones["Spine"], worn[ShopItemType::Outerwear]);
  EXPECT_EQ(bones["ArmL"], worn[ShopItemType::Outerwear]);
  EXPECT_EQ(bones["LegR"], worn[ShopItemType::Pants]);
  EXPECT_EQ(bones["Head"], "Skin");
  EXPECT_EQ(headWear, worn.count(ShopItemType::Hat) + worn.count(ShopItemType::Hair));
}

}  // namespace
}  // namespace doz::test
