#pragma once
// The table of every text the player reads, in eight languages.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Result.h"

namespace doz {

class Logger;

struct TextItem {
  std::string Name;
  std::string EnText;
  std::string RuText;
  std::string FrenchText;
  std::string GermanText;
  std::string SpanishText;
  std::string ArabText;
  std::string PortugueseText;
  std::string IndonesiaText;

  // The column of a language code; English for codes without a column.
  const std::string& TextFor(int languageCode) const;
};

struct LocalizationData {
  std::vector<TextItem> LocalizationItems;

  // The first item with that name (ordinal comparison); none when absent.
  const TextItem* GetLocalizationItem(std::string_view itemName) const;

  // Indented JSON, members in the order of TextItem's fields.
  std::string ToJson() const;
  // None (with the reason in `error`) for text that is not such a table.
  static Result<LocalizationData> FromJson(std::string_view text);
};

// Upper case for the table's scripts (Latin with its accents, Cyrillic);
// characters without a capital form are kept.
std::string ToUpperText(std::string_view utf8);

}  // namespace doz
