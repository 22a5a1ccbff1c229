/*
 * Picks the game's language number from the first locale SDL lists, falling back to English.
 */
#include "apps/dozivaduv/SystemLanguage.h"

#include <SDL.h>

#include <string>

namespace doz::app {

int LanguageFromLocale(std::string_view locale) {
  // Only the first two letters count, so "pt_BR" becomes "pt" and gives 28; a shorter or empty
  // text simply finds no match.
  std::string lang(locale.substr(0, 2));
  for (auto& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::pair<const char*, int> kCodes[] = {{"ar", 1},  {"en", 10}, {"fr", 14}, {"de", 15}, {"id", 20},
                                                       {"it", 21}, {"ja", 22}, {"ko", 23}, {"pl", 27}, {"pt", 28},
                                                       {"ru", 30}, {"es", 34}, {"tr", 37}, {"uk", 38}, {"zh", 40}};
  for (auto& [code, number] : kCodes)
    if (lang == code) return number;
  return 10;
}

int SystemLanguage() {
  int result = 10;
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    // SDL ends the list with a null language, so an empty list keeps 10.
    if (locales[0].language) result = LanguageFromLocale(locales[0].language);
    SDL_free(locales);
  }
  return result;
}

}  // namespace doz::app
