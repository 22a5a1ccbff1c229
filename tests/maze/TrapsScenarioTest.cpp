// The traps over the loopback: three clients with the same traps; a trap runs
// on every client by itself, and what it does to a character reaches every
// client through the character's own state or its damage.
#include <gtest/gtest.h>

#include "content/TrapTemplates.h"
#include "engine/anim/Animator.h"
#include "maze/SlowingTrigger.h"
#include "maze/TrapFreezer.h"
#include "player/PlayerStates.h"
#include "session/MatchTuning.h"
#include "tests/player/PlayerFixture.h"

namespace doz::test {
namespace {

struct TrapRig {
  PlayerRig players;

  // Every client gets the same trap at the same place, in the same frame.
  std::vector<GameObject*> Place(TrapKind kind, Vec3 at) {
    std::vector<GameObject*> out;
    for (Client& c : players.clients) {
      App::CurrentScope scope(*c.app);
      GameObject& slot = c.app->CreateGameObject("TrapSlot");
      slot.transform().SetPosition(at);
      {
        App::BuildScope build(*c.app);
        BuildTrap(*c.app, slot, kind, MatchTuning{}.traps);
      }
      out.push_back(&slot);
    }
    return out;
  }
  void Tick(int frames = 1) { players.Tick(frames); }
  PlayerController& Own(size_t i) { return *players.clients[i].own; }
  // The character of `owner` as client `viewer` sees it.
  PlayerController& Seen(size_t owner, size_t viewer) {
    return owner == viewer ? Own(owner) : *players.CopyOf(owner, viewer);
  }
  // A frozen character stands still on every client: its owner's controls are
  // off and every copy's animation stops.
  bool FrozenSeen(size_t owner, size_t viewer) {
    PlayerController& pc = Seen(owner, viewer);
    return (owner != viewer || pc.IsFrozen()) && pc.GetComponent<Animator>()->speed() == 0;
  }
  // Walks client i's character with the joystick for `frames` frames in a direction.
  void Push(size_t i, glm::vec2 dir, int frames) {
    players.In(i).Touch().SetJoystick(dir);
    Tick(frames);
    players.In(i).Touch().SetJoystick(glm::vec2(0));
  }
  bool WalkTo(size_t i, Vec3 target, float near = 0.3f, int frames = 300) {
    for (int f = 0; f < frames; ++f) {
      Vec3 d = target - Own(i).Position();
      d.y = 0;
      if (glm::length(d) < near) {
        players.In(i).Touch().SetJoystick(glm::vec2(0));
        Tick(2);
        return true;
      }
      glm::vec2 dir = glm::normalize(glm::vec2(d.x, d.z));
      players.In(i).Touch().SetJoystick(dir * std::min(1.0f, glm::length(d)));
      Tick();
    }
    players.In(i).Touch().SetJoystick(glm::vec2(0));
    return false;
  }
};

TEST(TrapsScenario, ASteamVentFreezesThePlayerWhoWalksInOnEveryClientAndPausesOnlyHisOwnVent) {
  TrapRig rig;
  rig.players.Fill({"a", "b", "c"});
  auto vents = rig.Place(TrapKind::Freezer, Vec3(3, 0, 4));
  for (size_t viewer = 0; viewer < 3; ++viewer) ASSERT_FALSE(rig.FrozenSeen(1, viewer));
  // Under the vent before it steams; the zone rises around him at 3.5 s.
  ASSERT_TRUE(rig.WalkTo(1, Vec3(3, 0, 4)));
  ASSERT_TRUE(rig.players.net.TickUntil([&] { return vents[1]->GetComponent<TrapFreezer>()->IsSteaming(); }, 250));
  for (size_t viewer = 0; viewer < 3; ++viewer)
    EXPECT_TRUE(rig.players.net.TickUntil([&] { return rig.FrozenSeen(1, viewer); }, 20)) << viewer;
  // His own vent pauses; the same vent on the other clients keeps its schedule.
  EXPECT_FALSE(vents[1]->GetComponent<TrapFreezer>()->isActive);
  EXPECT_TRUE(vents[0]->GetComponent<TrapFreezer>()->isActive);
  EXPECT_TRUE(vents[2]->GetComponent<TrapFreezer>()->isActive);
  // The freeze wears off everywhere.
  for (size_t viewer = 0; viewer < 3; ++viewer)
    EXPECT_TRUE(rig.players.net.TickUntil([&] { return !rig.FrozenSeen(1, viewer); }, 200)) << viewer;
  // Another player walking through a quiet vent is not frozen.
  ASSERT_TRUE(rig.WalkTo(2, Vec3(4.2f, 0, 4)));
  for (size_t viewer = 0; viewer < 3; ++viewer) EXPECT_FALSE(rig.FrozenSeen(2, viewer)) << viewer;
}

TEST(TrapsScenario, ASlowingZoneSlowsACharacterOnEveryClientAndLeavingEitherOfTwoOverlappingZonesEndsIt) {
  TrapRig rig;
  rig.players.Fill({"a", "b", "c"});
  rig.Place(TrapKind::Slowing, Vec3(3, 0, 5));
  rig.Place(TrapKind::Slowing, Vec3(3, 0, 6.5f));
  rig.Tick(2);
  ASSERT_TRUE(rig.WalkTo(1, Vec3(3, 0, 5.8f), 0.3f, 600));
  rig.Tick(10);
  for (size_t viewer = 0; viewer < 3; ++viewer) EXPECT_TRUE(rig.Seen(1, viewer).States()->IsSlowDown()) << viewer;
  // Out of the first zone, still inside the second: back to normal speed.
  ASSERT_TRUE(rig.WalkTo(1, Vec3(3, 0, 7.2f), 0.2f, 600));
  rig.Tick(10);
  for (size_t viewer = 0; viewer < 3; ++viewer) EXPECT_FALSE(rig.Seen(1, viewer).States()->IsSlowDown()) << viewer;
}

TEST(TrapsScenario, SpikesAndSpinnersKillTheCharacterThatMeetsThemOnEveryClient) {
  for (TrapKind kind : {TrapKind::Spikes, TrapKind::Spinner}) {
    SCOPED_TRACE(kind == TrapKind::Spikes ? "spikes" : "spinner");
    TrapRig rig;
    rig.players.Fill({"a", "b", "c"});
    rig.Place(kind, Vec3(3, 0, 5));
    rig.Tick(2);
    // Straight at the trap until it strikes.
    rig.Push(1, glm::vec2(0, 1), 60);
    for (size_t viewer = 0; viewer < 3; ++viewer) {
      EXPECT_TRUE(rig.players.net.TickUntil([&] { return rig.Seen(1, viewer).IsDead(); }, 60)) << viewer;
      EXPECT_FALSE(rig.Seen(0, viewer).IsDead());
      EXPECT_FALSE(rig.Seen(2, viewer).IsDead());
    }
    EXPECT_LE(rig.Own(1).HealthComponent()->Hp(), 0.0f);
  }
}

}  // namespace
}  // namespace doz::test
