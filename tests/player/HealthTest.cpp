// Health and armor: armor absorbs first, the death comes before the killing
// hit's health event, heals are not capped, and a second death is not raised.
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/net/ReplicatedView.h"
#include "player/Health.h"

namespace doz::test {
namespace {

// Members are destroyed in reverse order, so the subscriptions go before the events they write to
// and before the app that owns the health component.
struct Creature {
  App app{AppConfig{.name = "health", .seed = 1}};
  App::CurrentScope scope{app};
  Health* health = nullptr;
  std::vector<std::string> events;
  std::vector<Subscription> subs;
  explicit Creature(float maxHp = 100) {
    GameObject& go = app.CreateGameObject("Creature");
    App::BuildScope build(app);
    go.AddComponent<net::ReplicatedView>();
    health = &go.AddComponent<Health>();
    health->SetMaxHp(maxHp);
  }
  // Called once a test has its starting state, so the hits that set up that state leave nothing in
  // the record.
  void Listen() {
    subs.push_back(health->ArmorChangeEvent.Subscribe(
        [this](int32_t who, float armor) { events.push_back(fmt::format("armor:{}:{:.4f}", who, armor)); }));
    subs.push_back(
        health->DeathEvent.Subscribe([this](int32_t who) { events.push_back(fmt::format("death:{}", who)); }));
    subs.push_back(health->HealthChangedEvent.Subscribe(
        [this](int32_t who, float hp, float delta) { events.push_back(fmt::format("hp:{}:{}:{}", who, hp, delta)); }));
  }
};

TEST(Health, ArmorAbsorbsFirstAndTheOverflowReachesHealth) {
  struct Case {
    float armor, hp, hit;
    std::vector<std::string> events;
    float armorAfter, hpAfter;
  };
  // The armor event carries the part left of the amount set: 30 - 10 = 20, and 20 / 30 = 0.6667. A
  // hit of 12 on 5 armor lets 7 through, so health is 93. In the last row the change is the whole
  // hit, -20, though just 5 health was left.
  const Case cases[] = {
      {30, 100, 10, {"armor:4:0.6667"}, 20, 100},
      {5, 100, 12, {"armor:4:0.0000", "hp:4:93:-7"}, 0, 93},
      // Used up exactly: a health event with no change.
      {10, 100, 10, {"armor:4:0.0000", "hp:4:100:0"}, 0, 100},
      {0, 5, 20, {"death:4", "hp:4:0:-20"}, 0, 0},
  };
  for (const Case& c : cases) {
    Creature cr;
    if (c.armor > 0) cr.health->CmdSetArmor(c.armor);
    // Rows with armor start at 100 health, so for them this is a hit of 0. A row with both armor
    // and lowered health would lose armor here.
    cr.health->RpcDamage(100 - c.hp, -1);
    cr.Listen();
    cr.health->CmdDamage(c.hit, 4);
    EXPECT_EQ(cr.events, c.events) << c.armor << "/" << c.hit;
    EXPECT_FLOAT_EQ(cr.health->Armor(), c.armorAfter);
    EXPECT_FLOAT_EQ(cr.health->Hp(), c.hpAfter);
  }
}

TEST(Health, HealsAreNotCappedAndRestoreRevivesReportingTheMaximum) {
  Creature cr;
  cr.health->RpcDamage(1.5f, -1);
  cr.health->CmdHeal(2);
  // 100 - 1.5 + 2 = 100.5, above the maximum, and that still counts as full.
  EXPECT_FLOAT_EQ(cr.health->Hp(), 100.5f);
  EXPECT_TRUE(cr.health->IsHealthFull());
  cr.health->CmdDamage(500, 3);
  EXPECT_TRUE(cr.health->IsDead());
  cr.Listen();
  cr.health->CmdDamage(10, 3);  // the sender's guard: nothing goes out
  cr.health->CmdHeal(10);
  EXPECT_TRUE(cr.events.empty());
  cr.health->CmdRestoreHealth();
  // Health stood at 0, so the new value and the change are both 100. The -1 says that no player
  // caused it.
  EXPECT_EQ(cr.events, (std::vector<std::string>{"hp:-1:100:100"}));
  EXPECT_FALSE(cr.health->IsDead());
}

TEST(Health, AHitThatLandsAfterDeathRaisesNoSecondDeath) {
  Creature cr;
  int deaths = 0;
  auto sub = cr.health->DeathEvent.Subscribe([&](int32_t) { ++deaths; });
  // Two clients hit at once, each having seen it alive: both calls arrive.
  cr.health->RpcDamage(80, 2);
  // RpcDamage goes past the guard in CmdDamage, as a call already under way would. The first 80
  // leaves 20, this one kills, and the third finds the creature dead.
  cr.health->RpcDamage(80, 3);
  cr.health->RpcDamage(80, 3);
  EXPECT_EQ(deaths, 1);
  EXPECT_FLOAT_EQ(cr.health->Hp(), 0);
  // Restoring arms the death event again, so the next fatal hit raises a second one.
  cr.health->RpcRestoreHealth();
  cr.health->RpcDamage(200, 2);
  EXPECT_EQ(deaths, 2);
}

}  // namespace
}  // namespace doz::test
