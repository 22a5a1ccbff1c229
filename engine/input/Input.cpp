/*
 * Gathers keyboard, mouse and touch feeds between frames and folds them into one state per input
 * hook. Sample compares the new held keys with the previous ones to get the edges, then clears
 * what was added up. The getters read only that result, so a feed shows after the next Sample.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/App.h"

namespace doz {

Input::Input(App& app) {
  _hook = app.Hooks().input.Subscribe([this] { Sample(); });
}

Input& Input::Of(App& app) { return app.Services().GetOrEmplace<Input>(app); }

Input& Input::Current() { return Of(App::Current()); }

void Input::SetKeyLabel(KeyCode key, std::string label) {
  if (label.empty())
    _keyLabels.erase(static_cast<int>(key));
  else
    _keyLabels[static_cast<int>(key)] = std::move(label);
}

// A label that was set wins; otherwise 'e' gives "E", '7' gives "7", and other codes give their
// decimal number.
std::string Input::KeyLabel(KeyCode key) const {
  int code = static_cast<int>(key);
  if (auto it = _keyLabels.find(code); it != _keyLabels.end()) return it->second;
  if (code >= 'a' && code <= 'z') return std::string(1, static_cast<char>(code - 'a' + 'A'));
  if (code >= '0' && code <= '9') return std::string(1, static_cast<char>(code));
  return std::to_string(code);
}

// Gives -1 for zero, negative and too large codes, so callers must test the result before indexing
// a bitset.
int Input::Index(KeyCode key) {
  int i = static_cast<int>(key);
  return i > 0 && i < KeyCodeCount ? i : -1;
}

bool Input::GetKey(KeyCode key) const {
  int i = Index(key);
  return i >= 0 && _held[i];
}
bool Input::GetKeyDown(KeyCode key) const {
  int i = Index(key);
  return i >= 0 && _down[i];
}
bool Input::GetKeyUp(KeyCode key) const {
  int i = Index(key);
  return i >= 0 && _up[i];
}

float Input::GetAxis(std::string_view name) const {
  if (name == "Horizontal") return _horizontal;
  if (name == "Vertical") return _vertical;
  if (name == "Mouse X") return _mouseX;
  if (name == "Mouse Y") return _mouseY;
  return 0.0f;
}

void Input::SetKey(KeyCode key, bool down) {
  int i = Index(key);
  if (i < 0) return;
  // Only a change from up to down is noted, and the note outlives a release until Sample reads it.
  if (down && !_keyboard[i]) _keyboardDownEvents[i] = true;
  _keyboard[i] = down;
}

void Input::Sample() {
  std::bitset<KeyCodeCount> held = _keyboard;
  std::bitset<KeyCodeCount> pressedSince = _keyboardDownEvents;
  for (auto& b : _touch._buttons) {
    int i = Index(b.key);
    if (i < 0) continue;
    if (b.pressed) held[i] = true;
    if (b.downEvents > 0) pressedSince[i] = true;
    b.downEvents = 0;
  }
  // A key pressed and released between two samples counts as held for this
  // frame, so its down edge shows now and its up edge on the next frame.
  held |= pressedSince & ~_held;
  // Both edges need the previous _held, so it is replaced only after them.
  _down = held & ~_held;
  _up = _held & ~held;
  _held = held;
  _keyboardDownEvents.reset();

  auto key = [&](KeyCode k) { return held[Index(k)] ? 1.0f : 0.0f; };
  float kx = key(KeyCode::D) + key(KeyCode::RightArrow) - key(KeyCode::A) - key(KeyCode::LeftArrow);
  float ky = key(KeyCode::W) + key(KeyCode::UpArrow) - key(KeyCode::S) - key(KeyCode::DownArrow);
  // Opposite keys cancel out, and the clamp keeps sums in range: joystick 0.5 with D held gives
  // 1.5, cut to 1.
  _horizontal = std::clamp(_touch._joystick.x + kx, -1.0f, 1.0f);
  _vertical = std::clamp(_touch._joystick.y + ky, -1.0f, 1.0f);
  glm::vec2 look = (_mouse + _touch._look) * _lookSensitivity;
  _mouseX = look.x;
  _mouseY = look.y;
  // Deltas belong to one frame; left in place they would keep the view turning.
  _mouse = glm::vec2(0);
  _touch._look = glm::vec2(0);
}

}  // namespace doz
