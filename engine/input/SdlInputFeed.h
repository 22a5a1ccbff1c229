#pragma once
// Feeds SDL2 keyboard and mouse events into a client's Input. The desktop
// client owns the event pump and hands each event here.
#include <cstdint>

#include "engine/input/KeyCode.h"

union SDL_Event;

namespace doz {

class Input;

class SdlInputFeed {
 public:
  explicit SdlInputFeed(Input& input) : _input(input) {}
  // True when the event was an input event it used.
  bool HandleEvent(const SDL_Event& e);
  // The game's key code of an SDL key code; None for keys the game does not read.
  static KeyCode FromSdl(int32_t sdlKey);

 private:
  Input& _input;
};

}  // namespace doz
