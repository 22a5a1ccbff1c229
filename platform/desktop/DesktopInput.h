#pragma once
// SDL2's keyboard, mouse and game controllers onto the client's input layer
// and its widget trees:
//   WASD or the arrows     -> "Horizontal"/"Vertical"
//   the mouse -> "Mouse X"/"Mouse Y": held by the window while the game wants
//     the pointer locked (a match with no screen asking for a click; Tab frees
//     it until the next time it is wanted), or with the right button held
//   E action, Space attack, Left Shift sprint, Q, G, R, T push-to-talk, O/P -> key codes
//   a controller: left stick moves, right stick looks, buttons press the same keys
// A click on a widget goes to the widget tree; typing goes to the focused field
// (and is then kept from the game's keys).
#include <SDL.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/SdlInputFeed.h"

namespace doz {
class Input;
}

namespace doz::desktop {

class KeyBindings;
class UiDrawer;

class DesktopInput {
 public:
  DesktopInput(Input& input, UiDrawer& ui, SDL_Window* window, KeyBindings& keys);
  ~DesktopInput();
  DesktopInput(const DesktopInput&) = delete;
  DesktopInput& operator=(const DesktopInput&) = delete;

  // One event from the pump; false when it asks the game to quit.
  bool Handle(const SDL_Event& e);
  // Once per frame before the game's frame: the sticks' state.
  void BeginFrame();
  bool MouseLook() const { return _looking || _held; }
  // Set by the controls key (F1) and read by the shell.
  bool ControlsRequested() { return std::exchange(_controlsToggled, false); }
  // While the controls panel is open the cursor is free for its buttons.
  void SetPanelOpen(bool open) { _panelOpen = open; }
  // The next key pressed goes to this action (Escape: none); then `done` runs.
  void CaptureKeyFor(int action, std::function<void(bool bound)> done);
  bool CapturingKey() const { return _captureFor >= 0; }

 private:
  void SetCaptured(bool on);
  // Holds or frees the mouse as the game and the player want it now.
  void UpdateHold();
  void OpenController(int deviceIndex);

  bool HandleKey(const SDL_Event& e);

  Input& _input;
  UiDrawer& _ui;
  SDL_Window* _window;
  KeyBindings& _keys;
  bool _panelOpen = false;
  int _captureFor = -1;
  std::function<void(bool)> _captured;
  SdlInputFeed _feed;
  bool _looking = false;  // right button held
  bool _held = false;     // the window holds the mouse for looking
  bool _freed = false;    // Tab let go of it while the game wanted it held
  bool _controlsToggled = false;
  std::map<SDL_JoystickID, SDL_GameController*> _controllers;
};

}  // namespace doz::desktop
