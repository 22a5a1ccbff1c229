#pragma once
// Feeds SDL2 keyboard and mouse events into a client's Input. The desktop
// client owns the event pump and hands each event here.
union SDL_Event;

namespace doz {

class Input;

class SdlInputFeed {
 public:
  explicit SdlInputFeed(Input& input) : _input(input) {}
  // True when the event was an input event it used.
  bool HandleEvent(const SDL_Event& e);

 private:
  Input& _input;
};

}  // namespace doz
