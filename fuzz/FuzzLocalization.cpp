// The localization table, read two ways (chosen at build time): the resource
// "LocalizationData" (FUZZ_TABLE), and the importer's spreadsheet answer that
// becomes that table (FUZZ_SHEET).
#include "FuzzJson.h"
#include "engine/TempDirectory.h"
#include "services/LoaderCSV.h"
#include "services/LocalizationData.h"

namespace {

using fuzz::Check;
using nlohmann::json;

const std::string& Field(const doz::TextItem& item, size_t column) {
  const std::string* fields[] = {&item.Name,       &item.EnText,         &item.RuText,
                                 &item.FrenchText, &item.GermanText,     &item.SpanishText,
                                 &item.ArabText,   &item.PortugueseText, &item.IndonesiaText};
  return *fields[column];
}

bool IsUtf8(const std::string& s) {
  try {
    (void)json(s).dump();
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

// A table writes back to a text that reads as the same table, and upper
// casing keeps its texts UTF-8 and is done after one pass.
void CheckTable(const doz::LocalizationData& data) {
  std::string written = data.ToJson();
  auto again = doz::LocalizationData::FromJson(written);
  Check(again.Ok());
  Check(again->ToJson() == written);
  for (const auto& item : data.LocalizationItems) {
    Check(data.GetLocalizationItem(item.Name) != nullptr);
    for (size_t c = 0; c < 9; ++c) {
      std::string upper = doz::ToUpperText(Field(item, c));
      Check(IsUtf8(upper));
      Check(doz::ToUpperText(upper) == upper);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(fuzz::Text(data, size));
  // Arbitrary bytes never trip the upper casing.
  (void)doz::ToUpperText(text);
#if defined(FUZZ_TABLE)
  auto table = doz::LocalizationData::FromJson(text);
  if (!table) {
    Check(!table.Error().empty());
    return 0;
  }
  // Every item and member reads as written; absent members read as empty.
  json j = json::parse(text, nullptr, false);
  const auto& list = j["LocalizationItems"];
  Check(list.size() == table->LocalizationItems.size());
  const char* names[] = {"Name",        "EnText",   "RuText",         "FrenchText",   "GermanText",
                         "SpanishText", "ArabText", "PortugueseText", "IndonesiaText"};
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t c = 0; c < 9; ++c) Check(fuzz::Str(list[i], names[c]) == Field(table->LocalizationItems[i], c));
  CheckTable(*table);
#elif defined(FUZZ_SHEET)
  auto rows = doz::LoaderCSV::ParseResponse(text);
  if (rows) {
    doz::LocalizationData table;
    doz::LoaderCSV::ConvertToLocalizationData(*rows, table);
    Check(table.LocalizationItems.size() == rows->size());
    for (size_t r = 0; r < rows->size(); ++r)
      for (size_t c = 0; c < 9; ++c)
        Check(Field(table.LocalizationItems[r], c) == (c < (*rows)[r].size() ? (*rows)[r][c] : std::string()));
    CheckTable(table);
  }

  // The whole import over a stand-in transport: the table file is replaced
  // only by a table of at least one row, and kept byte for byte otherwise.
  static doz::TempDirectory scratch("doz-fuzz");
  auto file = scratch.path() / "LocalizationData.json";
  const std::string before = "{\"LocalizationItems\": []}\n";
  fuzz::WriteFile(file, before);
  doz::Logger& log = fuzz::QuietLog();
  doz::LoaderCSV loader({.host = "https://sheets.example", .spreadsheetId = "sheet", .apiKey = "key"}, log);
  doz::HttpGet get = [&](const std::string&, const doz::HttpHeaders&) {
    return doz::HttpResponse{.status = 200, .body = text};
  };
  bool written = loader.LoadSpreadsheet(get, file);
  Check(written == (rows && !rows->empty()));
  if (written) {
    doz::LocalizationData table;
    doz::LoaderCSV::ConvertToLocalizationData(*rows, table);
    Check(fuzz::ReadFile(file) == table.ToJson());
  } else {
    Check(log.Contains("Response is broken."));
    Check(fuzz::ReadFile(file) == before);
  }
#endif
  return 0;
}
