// The traps on one client: the steam vent's schedule and its pause, and the
// doors' timed turn.
#include <gtest/gtest.h>

#include "content/TrapTemplates.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "maze/Rotatable.h"
#include "maze/TrapFreezer.h"
#include "session/MatchTuning.h"

namespace doz::test {
namespace {

struct Vent {
  App app{AppConfig{.name = "vent", .seed = 3}};
  App::CurrentScope scope{app};
  TrapFreezer* vent = nullptr;
  int frame = 0;

  Vent() {
    app.SetFixedFrameTime(0.02f);
    GameObject& slot = app.CreateGameObject("TrapSlot");
    {
      App::BuildScope build(app);
      BuildTrap(app, slot, TrapKind::Freezer, MatchTuning{}.traps);
    }
    vent = slot.GetComponent<TrapFreezer>();
  }
  // Ticks until `seconds` after the vent was made.
  void Until(float seconds) {
    for (; frame * 0.02f < seconds - 1e-4f; ++frame) app.Tick();
  }
  // Whether the freezing zone is up at each of the times (seconds after the start).
  std::string Timeline(std::initializer_list<float> times) {
    std::string out;
    for (float t : times) {
      Until(t);
      out += vent->IsSteaming() ? '1' : '0';
    }
    return out;
  }
};

TEST(Traps, AVentsZoneIsUpFromThreeAndAHalfToSixAndAHalfSecondsThenFromTenToThirteen) {
  Vent v;
  ASSERT_NE(v.vent, nullptr);
  EXPECT_EQ(v.Timeline({3.4f, 3.6f, 6.4f, 6.6f, 9.9f, 10.1f, 12.9f, 13.1f}), "01100110");
}

TEST(Traps, AFrozenPlayerPausesTheVentForFiveSecondsAndTheBurstInProgressCompletes) {
  Vent v;
  v.Until(4.0f);
  v.vent->Deactivate();
  // The burst ends as usual; the cycle ends at its next check; a new one starts at 9 s.
  EXPECT_EQ(v.Timeline({6.4f, 6.6f, 10.5f, 12.4f, 12.6f, 15.4f, 15.6f}), "1000110");
}

// A wake-up during the burst (the frozen player walked out of the zone) and
// the end of the pause both find the cycle running: it goes on alone, so the
// vent keeps its one schedule instead of steaming on two.
TEST(Traps, AStartWhileTheCycleRunsLetsThatCycleGoOnAlone) {
  Vent v;
  v.Until(4.0f);
  v.vent->Deactivate();
  v.Until(5.0f);
  v.vent->Activate();
  EXPECT_TRUE(v.vent->IsCycleRunning());
  EXPECT_EQ(v.Timeline({6.6f, 10.1f, 12.9f, 13.1f, 14.0f, 15.4f, 16.6f, 19.4f}), "01100011");
}

TEST(Traps, AVentSwitchedOffStopsSteamingAndStartsAfreshWhenSwitchedOn) {
  Vent v;
  v.Until(4.0f);
  ASSERT_TRUE(v.vent->IsSteaming());
  v.vent->gameObject().SetActive(false);
  EXPECT_FALSE(v.vent->IsSteaming());
  v.Until(5.0f);
  v.vent->gameObject().SetActive(true);
  // A new cycle from 5 s: the zone is up from 8.5 s.
  EXPECT_EQ(v.Timeline({8.4f, 8.6f}), "01");
}

TEST(Traps, TurningTwiceByTheSameAngleEndsAtTheDefaultTurnedOnce) {
  App app{AppConfig{.name = "door", .seed = 1}};
  App::CurrentScope scope(app);
  app.SetFixedFrameTime(0.02f);
  GameObject& leaf = app.CreateGameObject("Leaf");
  leaf.transform().SetLocalRotation(Rotation::Euler(0, 30, 0));
  auto& turn = leaf.AddComponent<Rotatable>();
  for (bool clockwise : {true, false}) {
    turn._clockwise = clockwise;
    turn.Rotate(90, 1);
    for (int i = 0; i < 30; ++i) app.Tick();
    turn.Rotate(90, 1);
    for (int i = 0; i < 60; ++i) app.Tick();
    float expected = clockwise ? 120.0f : 300.0f;
    EXPECT_NEAR(Rotation::EulerAngles(leaf.transform().localRotation()).y, expected, 0.01f) << clockwise;
    EXPECT_FALSE(turn.IsTurning());
  }
}

}  // namespace
}  // namespace doz::test
