/*
 * Imports the localization table: it checks the settings, requests the rows through the caller's
 * transport, parses and converts them, and hands the result to LocalizationManager for writing.
 * LoadSpreadsheet runs these steps in order and stops at the first one that fails, logging the
 * reason. Nothing touches the table file before the last step.
 */
#include "services/LoaderCSV.h"

#include <nlohmann/json.hpp>

#include "engine/Logger.h"
#include "services/LocalizationManager.h"

namespace doz {

bool LoaderCSV::IsValidToken(const std::string& text) {
  if (text.empty() || text.size() > 256) return false;
  // Plain ASCII ranges keep the result independent of the locale and refuse the bytes of accented
  // letters.
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Result<void> LoaderCSV::Validate() const {
  auto fail = [](const char* why) { return Failure(why); };
  const std::string& h = _settings.host;
  // With position 0, rfind can match only at the start, so this is a prefix test.
  if (h.rfind("http://", 0) != 0 && h.rfind("https://", 0) != 0)
    return fail("the host must start with http:// or https://");
  // The cast matters where char is signed: bytes above 127 would otherwise be negative and count
  // as control characters. A ? or # would pull the path appended later into the query or fragment.
  for (char c : h)
    if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#')
      return fail("the host contains a character a URL cannot hold");
  if (!IsValidToken(_settings.spreadsheetId)) return fail("the spreadsheet id may hold only letters, digits, - and _");
  if (!IsValidToken(_settings.apiKey))
    return fail("the API key is missing or holds characters other than letters, digits, - and _");
  return Success();
}

std::string LoaderCSV::RequestUrl() const {
  std::string host = _settings.host;
  while (!host.empty() && host.back() == '/') host.pop_back();
  // The range in ValuesUrl starts at the second row and spans columns A to I, the nine cells that
  // ConvertToLocalizationData reads.
  return host + SpreadsheetsPath + _settings.spreadsheetId + ValuesUrl;
}

std::optional<std::vector<std::vector<std::string>>> LoaderCSV::ParseResponse(const std::string& body) {
  // With false as the last argument, bad JSON gives a discarded value instead of an exception.
  auto j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("values") || !j["values"].is_array()) return std::nullopt;
  std::vector<std::vector<std::string>> rows;
  for (auto& row : j["values"]) {
    if (!row.is_array()) return std::nullopt;
    std::vector<std::string> cells;
    for (auto& cell : row) {
      // One cell that is not text rejects the whole answer, so a partly read table is never
      // returned.
      if (!cell.is_string()) return std::nullopt;
      cells.push_back(cell.get<std::string>());
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

void LoaderCSV::ConvertToLocalizationData(const std::vector<std::vector<std::string>>& rows, LocalizationData& data) {
  data.LocalizationItems.clear();
  for (auto& row : rows) {
    auto cell = [&](size_t i) { return i < row.size() ? row[i] : std::string(); };
    // The braces fill TextItem by position, so the sheet's columns must follow the order of its
    // fields.
    data.LocalizationItems.push_back({cell(0), cell(1), cell(2), cell(3), cell(4), cell(5), cell(6), cell(7), cell(8)});
  }
}

bool LoaderCSV::LoadSpreadsheet(const HttpGet& get, const std::filesystem::path& tableFile) {
  if (auto valid = Validate(); !valid) {
    _log.Error("Localization import not started: {}", valid.Error());
    return false;
  }
  HttpResponse response = get(RequestUrl(), {{KeyHeader, _settings.apiKey}});
  if (response.networkError) {
    _log.Error("network error");
    if (!response.errorText.empty()) _log.Info("({})", response.errorText);
    return false;
  }
  // An error status carries an error body, not rows: the table stays as it is.
  auto rows = response.status >= 200 && response.status < 300 ? ParseResponse(response.body) : std::nullopt;
  // A bad status and an unusable body both end here; the logged status tells them apart.
  if (!rows) {
    _log.Error("Response is broken.");
    _log.Info("(HTTP status {})", response.status);
    return false;
  }
  if (rows->empty()) {
    // An empty sheet would wipe every text of the game.
    _log.Error("Response is broken.");
    _log.Info("(the sheet has no rows; the table is kept)");
    return false;
  }
  LocalizationData data;
  ConvertToLocalizationData(*rows, data);
  if (auto written = LocalizationManager::UpdateLocalizationData(data, tableFile); !written) {
    _log.Error("Localization data not written: {}", written.Error());
    return false;
  }
  _log.Info("Localization data downloaded and set.");
  return true;
}

}  // namespace doz
