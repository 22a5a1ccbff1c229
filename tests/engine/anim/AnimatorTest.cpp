/*
 * Checks that clips driven by trigger and bool parameters deliver their timed events to a listener
 * on the same object. The fixture binds parameters to clips in an AnimatorSetup and puts the
 * Animator and a Recorder on one object; the tests set parameters and tick the app in 0.05 s
 * frames. The Recorder notes the app time at each event, so a test can compare its arrival with
 * its place in the clip.
 */
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/anim/Animator.h"
#include "tests/support/TestClient.h"

namespace doz {
namespace {

struct Recorder : Component, AnimationEventListener {
  std::vector<std::pair<std::string, float>> calls;
  void OnAnimationEvent(std::string_view fn) override { calls.emplace_back(std::string(fn), app().Time().time()); }
};

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    auto setup = std::make_shared<AnimatorSetup>();
    setup->defaultClip = {"Idle", 1.0f, true, {}};
    setup->bindings.push_back({"Attack",
                               AnimatorSetup::Kind::Trigger,
                               {"Swing", 1.0f, false, {{0.3f, "PlayWhooshSound"}, {0.5f, "EnableAttackTrigger"}}}});
    setup->bindings.push_back({"IsRunning", AnimatorSetup::Kind::Bool, {"Run", 0.5f, true, {{0.25f, "Step"}}}});
    GameObject& go = app.CreateGameObject("zombie");
    animator = &go.AddComponent<Animator>();
    animator->SetSetup(setup);
    recorder = &go.AddComponent<Recorder>();
  }
  // Must be declared before app, which binds to client.app() when members are initialized in
  // declaration order.
  test::TestClient client{{.name = "anim", .fixedFrameTime = 0.05f}};
  App& app = client.app();
  Animator* animator;
  Recorder* recorder;
};

TEST_F(AnimatorTest, TriggerClipFiresItsEventsAtTheirTimesOnce) {
  app.Tick();
  animator->SetTrigger("Attack");
  float start = app.Time().time();
  // Forty frames are 2 s, twice the clip's length, so a repeated event would show up as a third
  // call.
  for (int i = 0; i < 40; ++i) app.Tick();
  ASSERT_EQ(recorder->calls.size(), 2u);
  EXPECT_EQ(recorder->calls[0].first, "PlayWhooshSound");
  // The expected 0.35 is the event's 0.3 s plus one 0.05 s frame; the tolerance allows about one
  // frame either way.
  EXPECT_NEAR(recorder->calls[0].second - start, 0.35f, 0.051f);
  EXPECT_EQ(recorder->calls[1].first, "EnableAttackTrigger");
  EXPECT_NEAR(recorder->calls[1].second - start, 0.55f, 0.051f);
  EXPECT_FALSE(animator->GetTrigger("Attack"));  // consumed
  EXPECT_EQ(animator->CurrentClipName(), "Idle");
}

TEST_F(AnimatorTest, SpeedZeroFreezesEventsAndResetTriggerCancels) {
  app.Tick();
  animator->SetTrigger("Attack");
  animator->SetSpeed(0);
  for (int i = 0; i < 40; ++i) app.Tick();
  EXPECT_TRUE(recorder->calls.empty());
  // The trigger still starts the clip at speed 0, but the clip's time stands still.
  EXPECT_EQ(animator->CurrentClipName(), "Swing");
  animator->SetSpeed(1);
  for (int i = 0; i < 40; ++i) app.Tick();
  EXPECT_EQ(recorder->calls.size(), 2u);

  recorder->calls.clear();
  animator->SetTrigger("Attack");
  animator->ResetTrigger("Attack");
  for (int i = 0; i < 40; ++i) app.Tick();
  EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(AnimatorTest, LoopingBoolClipFiresEveryLoopAndDisabledAnimatorStops) {
  // Step sits at 0.25 s in a 0.5 s loop, so it falls due at about 0.25 and 0.75 s.
  animator->SetBool("IsRunning", true);
  for (int i = 0; i < 20; ++i) app.Tick();  // one second: two loops of 0.5 s
  EXPECT_EQ(recorder->calls.size(), 2u);
  animator->SetEnabled(false);
  for (int i = 0; i < 20; ++i) app.Tick();
  EXPECT_EQ(recorder->calls.size(), 2u);
}

TEST_F(AnimatorTest, DampedFloatApproachesItsTarget) {
  float v = 0;
  // The four-argument form moves partway per call; the two-argument form further down sets the
  // value at once.
  for (int i = 0; i < 3; ++i) animator->SetFloat("Vertical", 1.0f, 0.1f, 0.02f);
  v = animator->GetFloat("Vertical");
  EXPECT_GT(v, 0.05f);
  EXPECT_LT(v, 0.9f);
  for (int i = 0; i < 100; ++i) animator->SetFloat("Vertical", 1.0f, 0.1f, 0.02f);
  EXPECT_NEAR(animator->GetFloat("Vertical"), 1.0f, 1e-3f);
  animator->SetFloat("Vertical", 0);
  EXPECT_FLOAT_EQ(animator->GetFloat("Vertical"), 0);
  EXPECT_EQ(Animator::StringToHash("Attack"), Animator::StringToHash(std::string("Attack")));
  EXPECT_NE(Animator::StringToHash("Attack"), Animator::StringToHash("attack"));
}

}  // namespace
}  // namespace doz
