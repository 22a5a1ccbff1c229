/*
 * Copies SDL's clipboard text into a std::string before SDL_free, because the caller must release
 * the buffer SDL_GetClipboardText returns.
 */
#include "platform/desktop/SdlClipboard.h"

#include <SDL.h>

namespace doz::desktop {

std::string SdlClipboard::GetText() const {
  if (!SDL_HasClipboardText()) return {};
  char* text = SDL_GetClipboardText();
  if (!text) return {};
  std::string out(text);
  SDL_free(text);
  return out;
}

void SdlClipboard::SetText(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

}  // namespace doz::desktop
