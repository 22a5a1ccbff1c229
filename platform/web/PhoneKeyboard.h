#pragma once
// The phone's own keyboard for the game's text fields (the nickname, a
// private room's key). A canvas cannot call a phone's keyboard up: only a
// focused text input of the page can, and only inside the touch that asks
// for it. So the page's touch handler asks FieldAt() whether the finger
// lifts over a text field and, if so, focuses its input at once; each frame
// Frame() follows the game's focus: the input gets the field's text when a
// field takes the focus, and goes when the field loses it. What the player
// types there comes back through Typed() (the input's whole value: the field
// follows it with backspaces and typing, as a player's keys would) and
// Done() (Enter, or the keyboard put away).
#include <glm/vec2.hpp>
#include <string>

#include "engine/Ref.h"

namespace doz {
class InputField;
}

namespace doz::desktop {
class UiDrawer;
}

namespace doz::web {

class PhoneKeyboard {
 public:
  explicit PhoneKeyboard(desktop::UiDrawer& ui) : _ui(ui) {}

  // Once per frame, after the events: the page's input follows the game's focus.
  void Frame();
  // A press at this drawable pixel would focus a text field.
  bool FieldAt(glm::vec2 pixel, int width, int height) const;
  // The page's input now holds `value`.
  void Typed(const std::string& value);
  // The player is done with the field.
  void Done();
  bool Editing() const;

 private:
  desktop::UiDrawer& _ui;
  Ref<InputField> _field;  // the field the page's input stands for
};

}  // namespace doz::web
