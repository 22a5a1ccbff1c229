/*
 * Feeds keyboard, mouse and touch input into Input and checks what it reports per frame. Input
 * given between ticks shows up in the key and axis getters after the next Tick, so the tests
 * follow a fixed rhythm of set, tick, then check.
 */
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/input/Input.h"

namespace doz {
namespace {

TEST(InputTest, KeyEdgesPerFrameFromKeyboardAndTouchButtons) {
  App app(AppConfig{.name = "input", .seed = 1});
  Input& in = Input::Of(app);
  in.Touch().AddButton("Attack", KeyCode::Mouse0);
  EXPECT_EQ(static_cast<int>(KeyCode::R), 114);
  EXPECT_EQ(static_cast<int>(KeyCode::Space), 32);
  EXPECT_EQ(static_cast<int>(KeyCode::LeftShift), 304);

  in.SetKey(KeyCode::Space, true);
  app.Tick(0.02f);
  EXPECT_TRUE(in.GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(in.GetKey(KeyCode::Space));
  // With no new input the key stays held, but its down edge lasts one frame.
  app.Tick(0.02f);
  EXPECT_FALSE(in.GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(in.GetKey(KeyCode::Space));
  in.SetKey(KeyCode::Space, false);
  app.Tick(0.02f);
  EXPECT_TRUE(in.GetKeyUp(KeyCode::Space));
  EXPECT_FALSE(in.GetKey(KeyCode::Space));

  // A tap inside one frame is not lost: down now, up on the next frame.
  in.Touch().PressButton(KeyCode::Mouse0);
  in.Touch().ReleaseButton(KeyCode::Mouse0);
  app.Tick(0.02f);
  EXPECT_TRUE(in.GetKeyDown(KeyCode::Mouse0));
  app.Tick(0.02f);
  EXPECT_TRUE(in.GetKeyUp(KeyCode::Mouse0));
  EXPECT_FALSE(in.GetKey(KeyCode::Mouse0));
  EXPECT_FALSE(in.GetKey(static_cast<KeyCode>(9999)));
}

TEST(InputTest, AxesFromJoystickKeysAndLook) {
  App app(AppConfig{.name = "input", .seed = 1});
  Input& in = Input::Of(app);
  // The stick vector is scaled to unit length: {3, 4} has length 5, which gives 0.6 and 0.8.
  in.Touch().SetJoystick({3, 4});
  in.Touch().AddLookDelta({2, -1});
  in.AddMouseDelta({1, 0});
  app.Tick(0.02f);
  EXPECT_NEAR(in.GetAxis("Horizontal"), 0.6f, 1e-5f);
  EXPECT_NEAR(in.GetAxis("Vertical"), 0.8f, 1e-5f);
  // Touch look and mouse movement add up: 2 + 1 = 3 here, and -1 + 0 = -1 on the other axis.
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 3);
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse Y"), -1);
  EXPECT_FLOAT_EQ(in.GetAxis("Nope"), 0);
  in.Touch().SetJoystick({0, 0});
  in.SetKey(KeyCode::A, true);
  app.Tick(0.02f);
  EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), -1);
  EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 0);  // deltas are per frame
}

}  // namespace
}  // namespace doz
