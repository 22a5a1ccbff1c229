#pragma once
// The desktop's preferred language in the platform numbering the game uses
// (10 = English), from the locale SDL reports.
#include <string_view>

namespace doz::app {

// A locale code ("de", "pt_BR") to the numbering; English when unknown.
int LanguageFromLocale(std::string_view locale);
int SystemLanguage();

}  // namespace doz::app
