#pragma once
// The development-time import of the localization table from a spreadsheet
// values endpoint. The transport is given by the caller (the importer tool
// brings libcurl), so the game's libraries never link an HTTP client.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Result.h"
#include "services/LocalizationData.h"

namespace doz {

class Logger;

struct HttpResponse {
  // True when no answer came at all (refused, unreachable, timed out).
  bool networkError = false;
  std::string errorText;
  long status = 0;
  std::string body;
};
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
using HttpGet = std::function<HttpResponse(const std::string& url, const HttpHeaders& headers)>;

struct LoaderSettings {
  // For example "https://sheets.googleapis.com"; no trailing path.
  std::string host;
  std::string spreadsheetId;
  // Sent only as the value of KeyHeader; never logged.
  std::string apiKey;
};

class LoaderCSV {
 public:
  static constexpr const char* SpreadsheetsPath = "/v4/spreadsheets/";
  static constexpr const char* ValuesUrl = "/values/A2:I";
  static constexpr const char* KeyHeader = "X-Goog-Api-Key";

  LoaderCSV(LoaderSettings settings, Logger& log) : _settings(std::move(settings)), _log(log) {}

  // Ids and keys are letters, digits, "-" and "_", so neither can change the
  // request's path or add a header.
  static bool IsValidToken(const std::string& text);
  // The settings are usable, or the reason of the first fault.
  Result<void> Validate() const;
  std::string RequestUrl() const;

  // Fetches, converts and writes the table file. The file is left unchanged
  // on any failure. True when the table was written.
  bool LoadSpreadsheet(const HttpGet& get, const std::filesystem::path& tableFile);

  // The "values" rows of an answer; none when it has no such list of lists of texts.
  static std::optional<std::vector<std::vector<std::string>>> ParseResponse(const std::string& body);
  // One TextItem per row in row order; cells missing at the end of a row are
  // empty, cells past the ninth are ignored.
  static void ConvertToLocalizationData(const std::vector<std::vector<std::string>>& rows, LocalizationData& data);

 private:
  LoaderSettings _settings;
  Logger& _log;
};

}  // namespace doz
