/*
 * Translates SDL events into calls on one Input. Mouse buttons go through SetKey like keyboard
 * keys, so they get the same held state and edges, while motion is added up as look delta.
 */
#include "engine/input/SdlInputFeed.h"

#include <SDL.h>

#include "engine/input/Input.h"

namespace doz {

KeyCode SdlInputFeed::FromSdl(int32_t k) {
  // Printable keys share their codes with ours (SDL uses lower-case ASCII).
  if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9) || k == SDLK_SPACE || k == SDLK_RETURN ||
      k == SDLK_ESCAPE || k == SDLK_TAB || k == SDLK_BACKSPACE || k == SDLK_DELETE)
    return static_cast<KeyCode>(k);
  // SDL's codes for these keys lie outside the character range, so each is mapped by name.
  switch (k) {
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    default: break;
  }
  // Both ranges run in order, so the offset carries over: F3 is F1 + 2 on either side.
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  return KeyCode::None;
}

namespace {

KeyCode FromMouse(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return KeyCode::Mouse0;
    case SDL_BUTTON_RIGHT: return KeyCode::Mouse1;
    case SDL_BUTTON_MIDDLE: return KeyCode::Mouse2;
    default: return KeyCode::None;
  }
}

}  // namespace

bool SdlInputFeed::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Auto-repeat is consumed without a call, as the first press has already set the key.
      if (e.key.repeat) return true;
      _input.SetKey(FromSdl(e.key.keysym.sym), e.type == SDL_KEYDOWN);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: _input.SetKey(FromMouse(e.button.button), e.type == SDL_MOUSEBUTTONDOWN); return true;
    // Each count is worth 0.1: moving the mouse up by 20 gives yrel -20 and adds 2 to the look.
    case SDL_MOUSEMOTION:
      // Screen y grows downwards; the look axis grows upwards.
      _input.AddMouseDelta({static_cast<float>(e.motion.xrel) * 0.1f, static_cast<float>(-e.motion.yrel) * 0.1f});
      return true;
    default: return false;
  }
}

}  // namespace doz
