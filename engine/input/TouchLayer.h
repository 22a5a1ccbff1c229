#pragma once
// The phone's on-screen controls: buttons that report key codes, a virtual
// joystick that gives "Horizontal" and "Vertical", and a look pad whose drag
// gives "Mouse X" and "Mouse Y". The desktop maps mouse and keyboard onto the
// same axes; bots and tests press the controls directly.
#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/input/KeyCode.h"

namespace doz {

class TouchLayer {
 public:
  struct Button {
    std::string name;
    KeyCode key = KeyCode::None;
    bool pressed = false;
    int downEvents = 0;  // presses since the last sample, so a tap inside one frame counts
  };

  // Adds (or finds) an on-screen button reporting `key`.
  Button& AddButton(std::string name, KeyCode key);
  Button* FindButton(KeyCode key);
  const std::vector<Button>& Buttons() const { return _buttons; }
  void PressButton(KeyCode key);
  void ReleaseButton(KeyCode key);

  // Joystick deflection; a vector longer than 1 is cut to length 1.
  void SetJoystick(glm::vec2 v);
  glm::vec2 Joystick() const { return _joystick; }
  // Look drag since the last sample, in pad units (added up).
  void AddLookDelta(glm::vec2 d) { _look += d; }

 private:
  friend class Input;
  std::vector<Button> _buttons;
  glm::vec2 _joystick{0};
  glm::vec2 _look{0};
};

}  // namespace doz
