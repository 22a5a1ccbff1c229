/*
 * Keeps a table of actions, each with a fixed key code that the game reads and a key the player
 * may have chosen. Load fills the choices from the store, Bind and ResetAll change them in memory
 * only, and Save writes them back. Translate looks up pressed keys in that table and relies on no
 * two actions sharing a key.
 */
#include "platform/desktop/KeyBindings.h"

#include <SDL_keyboard.h>

#include "engine/KeyValueStore.h"

namespace doz::desktop {

KeyBindings::KeyBindings()
    : _actions{
          {"forward", "controlsForward", SDLK_w},
          {"left", "controlsLeft", SDLK_a},
          {"back", "controlsBack", SDLK_s},
          {"right", "controlsRight", SDLK_d},
          {"use", "controlsUse", SDLK_e},
          {"attack", "controlsAttack", SDLK_SPACE},
          {"sprint", "controlsSprint", SDLK_LSHIFT},
          {"drop", "controlsDrop", SDLK_q},
          {"ghost", "controlsGhost", SDLK_g},
          {"respawn", "controlsRespawn", SDLK_r},
          {"talk", "controlsTalk", SDLK_t},
          {"outlinesOn", "controlsOutlinesOn", SDLK_o},
          {"outlinesOff", "controlsOutlinesOff", SDLK_p},
      } {}

bool KeyBindings::Bindable(SDL_Keycode key) {
  // SDL returns SDLK_UNKNOWN for a name it does not recognise, so this test also makes Load refuse
  // misspelt entries.
  if (key == SDLK_UNKNOWN || key == SDLK_ESCAPE || key == SDLK_TAB || key == SDLK_RETURN || key == SDLK_BACKSPACE)
    return false;
  if (key >= SDLK_F1 && key <= SDLK_F12) return false;
  // Arrows always move, so they stay out of the table.
  return key != SDLK_UP && key != SDLK_DOWN && key != SDLK_LEFT && key != SDLK_RIGHT;
}

SDL_Keycode KeyBindings::BoundKey(size_t action) const {
  const KeyAction& a = _actions.at(action);
  return a.bound ? a.bound : a.code;
}

bool KeyBindings::Bind(size_t action, SDL_Keycode key) {
  if (action >= _actions.size() || !Bindable(key)) return false;
  // Read before anything changes so that two actions can swap: putting forward on A while left has
  // it leaves left on W.
  SDL_Keycode old = BoundKey(action);
  for (size_t i = 0; i < _actions.size(); ++i)
    if (i != action && BoundKey(i) == key) _actions[i].bound = old;
  _actions[action].bound = key;
  return true;
}

void KeyBindings::ResetAll() {
  for (auto& a : _actions) a.bound = 0;
}

SDL_Keycode KeyBindings::Translate(SDL_Keycode pressed) const {
  // Chosen keys are searched before default codes because a default may now serve another action:
  // with forward and left swapped, A gives W and W gives A.
  for (size_t i = 0; i < _actions.size(); ++i)
    if (BoundKey(i) == pressed) return _actions[i].code;
  for (const KeyAction& a : _actions)
    if (a.code == pressed) return SDLK_UNKNOWN;  // its action went to another key
  return pressed;
}

std::vector<std::string> KeyBindings::Load(const KeyValueStore& store) {
  std::vector<std::string> refused;
  ResetAll();
  for (size_t i = 0; i < _actions.size(); ++i) {
    std::string key = StorePrefix + _actions[i].id;
    if (!store.HasKey(key)) continue;
    std::string name = store.GetString(key);
    SDL_Keycode code = SDL_GetKeyFromName(name.c_str());
    if (!Bindable(code)) {
      refused.push_back(key + "=\"" + name + "\"");
      continue;
    }
    // Set without Bind's swap, since a saved swap read one entry at a time has both actions on one
    // key for a moment; clashes are checked after the loop.
    _actions[i].bound = code;
  }
  // Two actions on one key (a file not written by Save): the defaults, all of them.
  for (size_t i = 0; i < _actions.size(); ++i)
    for (size_t j = i + 1; j < _actions.size(); ++j)
      if (BoundKey(i) == BoundKey(j)) {
        refused.push_back(StorePrefix + _actions[j].id);
        ResetAll();
        return refused;
      }
  return refused;
}

void KeyBindings::Save(KeyValueStore& store) const {
  for (size_t i = 0; i < _actions.size(); ++i) {
    std::string key = StorePrefix + _actions[i].id;
    // A choice equal to the default is not stored, and an older entry is deleted, so Load finds
    // nothing and keeps the default.
    if (_actions[i].bound && _actions[i].bound != _actions[i].code)
      store.SetString(key, SDL_GetKeyName(_actions[i].bound));
    else if (store.HasKey(key))
      store.DeleteKey(key);
  }
  (void)store.Save();
}

}  // namespace doz::desktop
