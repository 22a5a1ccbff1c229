/*
 * Runs coroutines on a component of a small app and checks in which frame each one resumes and
 * what ends it. A routine runs up to its first wait inside StartRoutine, and each later step
 * happens in a Tick. Runner notes a mark and the frame number side by side, so a test can check
 * both order and timing.
 */
#include <gtest/gtest.h>

#include "TestLog.h"

namespace doz::test {
namespace {

struct Runner : Component {
  std::vector<std::string> marks;
  std::vector<uint64_t> frames;
  void Mark(const std::string& m) {
    marks.push_back(m);
    frames.push_back(app().Time().frameCount());
  }
  Routine WaitThenMark(float s) {
    Mark("begin");
    co_await Wait(s);
    Mark("after-wait");
  }
  Routine Steps() {
    co_await NextFrame();
    Mark("next");
    co_await EndOfFrame();
    Mark("eof");
  }
  Routine Inner() {
    co_await Wait(0.04f);
    Mark("inner");
  }
  Routine Outer() {
    co_await Inner();
    Mark("outer");
  }
  // It has no end of its own, so a routine count of zero proves that something else ended it.
  Routine Forever() {
    for (;;) {
      co_await NextFrame();
      Mark("tick");
    }
  }
  Routine Throws() {
    co_await NextFrame();
    throw std::runtime_error("boom");
  }
};

struct Fixture {
  App app{TestConfig()};
  Runner* r;
  Fixture() {
    // A fixed step ties time to the frame number: frame n is at n * 0.02, whatever the real clock
    // does.
    app.SetFixedFrameTime(0.02f);
    r = &app.CreateGameObject("r").AddComponent<Runner>();
    app.Tick();  // frame 1
  }
};

TEST(Routine, WaitResumesWhenItsTimeHasPassedUnderFixedSteps) {
  Fixture f;
  f.r->StartRoutine(f.r->WaitThenMark(0.1f));  // between frames 1 and 2, time 0.02
  EXPECT_EQ(f.r->marks, std::vector<std::string>{"begin"});
  for (int i = 0; i < 4; ++i) f.app.Tick();  // frames 2..5, time 0.10 at frame 5
  EXPECT_EQ(f.r->marks.size(), 1u);
  f.app.Tick();  // frame 6: time 0.12 >= 0.02 + 0.1
  ASSERT_EQ(f.r->marks.size(), 2u);
  EXPECT_EQ(f.r->frames[1], 6u);
}

TEST(Routine, NextFrameAndEndOfFrameResumeInTheirSteps) {
  Fixture f;
  f.r->StartRoutine(f.r->Steps());
  f.app.Tick();
  ASSERT_EQ(f.r->marks, (std::vector<std::string>{"next", "eof"}));
  EXPECT_EQ(f.r->frames[0], f.r->frames[1]);  // end of the same frame
}

TEST(Routine, AwaitingARoutineRunsItFirst) {
  Fixture f;
  f.r->StartRoutine(f.r->Outer());
  // The inner wait starts at 0.02 and is due near 0.06; four ticks reach 0.10.
  for (int i = 0; i < 4; ++i) f.app.Tick();
  EXPECT_EQ(f.r->marks, (std::vector<std::string>{"inner", "outer"}));
  EXPECT_EQ(f.app.Routines().Count(), 0u);
}

TEST(Routine, StopEndsOneOrAllAndEndsWithItsObject) {
  Fixture f;
  RoutineId a = f.r->StartRoutine(f.r->Forever());
  f.r->StartRoutine(f.r->Forever());
  f.app.Tick();
  // Two routines add a mark each, then the one left after StopRoutine brings the total to 3, where
  // it stays.
  EXPECT_EQ(f.r->marks.size(), 2u);
  f.r->StopRoutine(a);
  f.app.Tick();
  EXPECT_EQ(f.r->marks.size(), 3u);
  f.r->StopAllRoutines();
  f.app.Tick();
  EXPECT_EQ(f.r->marks.size(), 3u);

  f.r->StartRoutine(f.r->Forever());
  // This one is suspended inside Inner, so the nested routine has to go with its object too.
  f.r->StartRoutine(f.r->Outer());
  f.app.Destroy(f.r->gameObject());
  f.app.Tick();
  EXPECT_EQ(f.app.Routines().Count(), 0u);
}

TEST(Routine, DeactivationEndsRoutinesAndInactiveObjectsCannotStartOne) {
  Fixture f;
  f.r->StartRoutine(f.r->Forever());
  f.r->gameObject().SetActive(false);
  // The count drops within SetActive, before another Tick.
  EXPECT_EQ(f.app.Routines().Count(), 0u);
  // Id 0 stands for a routine that was not started.
  EXPECT_EQ(f.r->StartRoutine(f.r->Forever()), 0u);
  EXPECT_TRUE(f.app.Log().Contains("Routine not started"));
}

TEST(Routine, AnExceptionEndsTheRoutineWithALogLine) {
  Fixture f;
  f.r->StartRoutine(f.r->Throws());
  // The throw happens on resuming, inside this Tick, and does not pass out of it.
  f.app.Tick();
  EXPECT_EQ(f.app.Routines().Count(), 0u);
  EXPECT_TRUE(f.app.Log().Contains("Routine failed: boom"));
}

}  // namespace
}  // namespace doz::test
