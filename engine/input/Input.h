#pragma once
// The input of one client: the keyboard and the touch layer merged into key
// states with per-frame edges and the four axes the game reads. Sampled once
// per frame on App::Hooks().input; fed by SDL2 (desktop), by a bot or by a test.
#include <array>
#include <bitset>
#include <glm/vec2.hpp>
#include <map>
#include <string>
#include <string_view>

#include "engine/Event.h"
#include "engine/input/KeyCode.h"
#include "engine/input/TouchLayer.h"

namespace doz {

class App;

class Input {
 public:
  // Subscribes to the App's input hook; use Input::Of(app) to get the one of a client.
  explicit Input(App& app);
  static Input& Of(App& app);
  // The input of the client whose frame is running.
  static Input& Current();

  // --- what game code reads (valid for the whole frame) ---
  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  // "Horizontal", "Vertical" in [-1, 1]; "Mouse X", "Mouse Y" as this frame's look delta.
  // Unknown names read 0.
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const { return GetAxis(name); }

  // --- feeds ---
  // The physical keyboard (or a bot typing on it).
  void SetKey(KeyCode key, bool down);
  void AddMouseDelta(glm::vec2 d) { _mouse += d; }
  TouchLayer& Touch() { return _touch; }
  // Scale of mouse and look-pad deltas into the "Mouse" axes.
  void SetLookSensitivity(float s) { _lookSensitivity = s; }

  // The game's wish for the pointer: held for looking (a match with no
  // screen asking for a click) or free for clicking. A desktop captures the
  // mouse while it is held; touch screens have no pointer to hold.
  void SetPointerLocked(bool locked) { _pointerLocked = locked; }
  bool PointerLocked() const { return _pointerLocked; }

  // What the player presses for a game key, as a hint names it: the key a
  // desktop player moved the action to ("F" for E), else the key's own
  // letter or digit ("E"). Set by the shell that binds the keys.
  void SetKeyLabel(KeyCode key, std::string label);
  std::string KeyLabel(KeyCode key) const;

  // Takes the feeds into the frame's state. Called by the input hook.
  void Sample();

 private:
  static int Index(KeyCode key);

  TouchLayer _touch;
  std::bitset<KeyCodeCount> _keyboard;
  std::bitset<KeyCodeCount> _keyboardDownEvents;
  std::bitset<KeyCodeCount> _held, _down, _up;
  glm::vec2 _mouse{0};
  float _lookSensitivity = 1.0f;
  bool _pointerLocked = false;
  std::map<int, std::string> _keyLabels;
  float _horizontal = 0, _vertical = 0, _mouseX = 0, _mouseY = 0;
  Subscription _hook;
};

}  // namespace doz
