// The desktop clipboard on a virtual X display: what the game copies is the
// system's clipboard text, and what is on the system's clipboard is read back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/desktop/SdlClipboard.h"
#include "tests/desktop/XvfbDisplay.h"

namespace doz::testing {
namespace {

TEST(SdlClipboard, WhatTheGameCopiesIsTheSystemsClipboardTextAndBack) {
  std::string why;
  auto display = XvfbDisplay::Start(why);
  if (!display) GTEST_SKIP() << "no virtual display: " << why;
  setenv("DISPLAY", display->Name().c_str(), 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("clipboard", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  desktop::SdlClipboard clipboard;
  clipboard.SetText("AbCdEfGh");
  char* system = SDL_GetClipboardText();
  EXPECT_STREQ(system, "AbCdEfGh");
  SDL_free(system);
  SDL_SetClipboardText("copied elsewhere");
  EXPECT_EQ(clipboard.GetText(), "copied elsewhere");
  SDL_SetClipboardText("");
  EXPECT_EQ(clipboard.GetText(), "");
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace
}  // namespace doz::testing
