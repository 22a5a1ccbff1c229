#pragma once
// The keyboard's actions and the keys the player put them on, kept in the
// profile ("KeyBinding_<action>" = the SDL name of the key). A key event is
// translated before the input layer sees it: the key of an action presses the
// action's own key code (W for "forward", whatever key the player chose), and
// a key whose action moved elsewhere presses nothing. Keys outside the table
// (arrows, Escape, F-keys) pass through unchanged.
#include <SDL_keycode.h>

#include <string>
#include <vector>

namespace doz {
class KeyValueStore;
}

namespace doz::desktop {

struct KeyAction {
  std::string id;         // profile key suffix: "forward"
  std::string label;      // localization key of its name
  SDL_Keycode code;       // what the game reads (its default key)
  SDL_Keycode bound = 0;  // the player's key; the default when 0
};

class KeyBindings {
 public:
  KeyBindings();
  static constexpr const char* StorePrefix = "KeyBinding_";

  // Reads the player's keys. What it refused (an unknown or unbindable key
  // name keeps its default; two actions on one key reset all) comes back for
  // the caller's log.
  std::vector<std::string> Load(const KeyValueStore& store);
  void Save(KeyValueStore& store) const;

  const std::vector<KeyAction>& Actions() const { return _actions; }
  SDL_Keycode BoundKey(size_t action) const;
  // Puts an action on a key; an action that had the key takes the old one.
  // False for a key that cannot be bound (Escape, F-keys, Tab).
  bool Bind(size_t action, SDL_Keycode key);
  void ResetAll();
  // The key the game sees for a pressed key; SDLK_UNKNOWN: nothing.
  SDL_Keycode Translate(SDL_Keycode pressed) const;
  static bool Bindable(SDL_Keycode key);

 private:
  std::vector<KeyAction> _actions;
};

}  // namespace doz::desktop
