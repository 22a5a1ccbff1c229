#pragma once
// The phone's controls on the screen, driven by SDL's finger events (several
// fingers at once, each keeping the role it took when it went down):
//   - a finger on a widget of the game's screens works that widget;
//   - on the left part of the screen it is the joystick, centred where it
//     touched: its drag gives "Horizontal"/"Vertical" through the touch layer;
//   - on an action button it holds that button's key;
//   - anywhere else it is the look pad: its drag gives "Mouse X"/"Mouse Y".
// The joystick, the buttons and the look pad show only while a match is on
// (the game's own screens are the rest). Positions are in the window's
// drawable pixels; the layout is for a landscape phone and scales with the
// screen's height.
#include <SDL_events.h>

#include <glm/vec2.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/input/KeyCode.h"

namespace doz {
class Input;
}

namespace doz::desktop {
class UiDrawer;
}

namespace doz::web {

class TouchControls {
 public:
  TouchControls(Input& input, desktop::UiDrawer& ui);

  // Whether the match's controls are up (the game's scene says so each frame).
  void SetInMatch(bool on);
  bool InMatch() const { return _inMatch; }
  // One finger event; false when it was not one. `width`/`height` are the
  // drawable pixels.
  bool Handle(const SDL_Event& e, int width, int height);
  // Draws the joystick and the buttons over the frame (ImGui's foreground list).
  void Draw(int width, int height) const;

  struct ButtonSpot {
    std::string label;
    KeyCode key;
    glm::vec2 centre;  // pixels
    float radius;
  };
  // Where the buttons are on a screen of this size (tests tap them).
  std::vector<ButtonSpot> Layout(int width, int height) const;
  // Where the joystick's area ends (a share of the width).
  static constexpr float kJoystickShare = 0.4f;

 private:
  enum class Role { Widget, Joystick, Button, Look };
  struct Finger {
    Role role = Role::Look;
    glm::vec2 start{0}, last{0};
    KeyCode key = KeyCode::None;
  };
  void Release(Finger& f);
  float Unit(int height) const;

  Input& _input;
  desktop::UiDrawer& _ui;
  bool _inMatch = false;
  std::map<SDL_FingerID, Finger> _fingers;
  glm::vec2 _stickCentre{0}, _stickKnob{0};
  bool _stickHeld = false;
};

}  // namespace doz::web
