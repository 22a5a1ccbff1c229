#pragma once
// SDL2's keyboard, mouse and game controllers onto the client's input layer
// and its widget trees:
//   WASD or the arrows     -> "Horizontal"/"Vertical"
//   mouse with the right button held (or captured with Tab) -> "Mouse X"/"Mouse Y"
//   E action, Space attack, Left Shift sprint, Q, G, R, T push-to-talk, O/P -> key codes
//   a controller: left stick moves, right stick looks, buttons press the same keys
// A click on a widget goes to the widget tree; typing goes to the focused field
// (and is then kept from the game's keys).
#include <SDL.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/SdlInputFeed.h"

namespace doz {
class Input;
}

namespace doz::desktop {

class UiDrawer;

// One line of the controls panel.
struct ControlBinding {
  std::string action;
  std::string keys;
};
const std::vector<ControlBinding>& ControlBindings();

class DesktopInput {
 public:
  DesktopInput(Input& input, UiDrawer& ui, SDL_Window* window);
  ~DesktopInput();
  DesktopInput(const DesktopInput&) = delete;
  DesktopInput& operator=(const DesktopInput&) = delete;

  // One event from the pump; false when it asks the game to quit.
  bool Handle(const SDL_Event& e);
  // Once per frame before the game's frame: the sticks' state.
  void BeginFrame();
  bool MouseLook() const { return _looking || _captured; }
  // Set by the controls key (F1) and read by the shell.
  bool ControlsRequested() { return std::exchange(_controlsToggled, false); }

 private:
  void SetCaptured(bool on);
  void OpenController(int deviceIndex);

  Input& _input;
  UiDrawer& _ui;
  SDL_Window* _window;
  SdlInputFeed _feed;
  bool _looking = false;   // right button held
  bool _captured = false;  // Tab toggles a lasting capture
  bool _controlsToggled = false;
  std::map<SDL_JoystickID, SDL_GameController*> _controllers;
};

}  // namespace doz::desktop
