// dozivaduv-locimport --host URL --sheet ID --out FILE [--key-file PATH | --key-env NAME]
// Imports the localization table from a spreadsheet values endpoint into FILE.
// The API key comes from a file or an environment variable and is never
// printed: it travels only in the request header.
#include <curl/curl.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/Logger.h"
#include "services/LoaderCSV.h"

namespace {

// libcurl may deliver the body in several pieces, so each is appended. It takes any return value
// other than the full byte count as a write error and stops the transfer.
size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Gives the loader a function that makes one request with a fresh handle each time. networkError
// means that the transfer itself failed; an HTTP answer such as 404 counts as a finished transfer
// and is told by its status.
doz::HttpGet CurlGet(long timeoutSeconds) {
  return [timeoutSeconds](const std::string& url, const doz::HttpHeaders& headers) {
    doz::HttpResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
      response.networkError = true;
      response.errorText = "cannot start libcurl";
      return response;
    }
    curl_slist* list = nullptr;
    // libcurl copies each header line, so the temporary string may go, but the list itself must
    // live until the transfer is over.
    for (auto& [name, value] : headers) list = curl_slist_append(list, (name + ": " + value).c_str());
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // This limits the whole request, connecting included.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // No redirects: the key header must not follow the request anywhere else.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
#if LIBCURL_VERSION_NUM >= 0x075500
    // The text form of this option exists from libcurl 7.85 (0x55 is 85); older headers have only
    // the bit mask.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
    CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
      response.networkError = true;
      // The buffer starts zeroed, so an empty one means libcurl left no detail and the general
      // text for the code is used.
      response.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    } else {
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return response;
  };
}

std::string Trim(std::string s) {
  const char* space = " \t\r\n";
  // For a text of blanks alone the search gives npos and this erases everything; the next line
  // then gets npos + 1, which is 0, and erases nothing.
  s.erase(0, s.find_first_not_of(space));
  s.erase(s.find_last_not_of(space) + 1);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Imports the localization table from a spreadsheet values endpoint."};
  doz::LoaderSettings settings;
  std::string out, keyFile, keyEnv = "DOZIVADUV_SHEETS_API_KEY";
  long timeout = 30;
  cli.add_option("--host", settings.host, "Service host, e.g. https://sheets.googleapis.com")->required();
  cli.add_option("--sheet", settings.spreadsheetId, "Spreadsheet id")->required();
  cli.add_option("--out", out, "Table file to write (the resource LocalizationData)")->required();
  cli.add_option("--key-file", keyFile, "File holding the API key");
  cli.add_option("--key-env", keyEnv, "Environment variable holding the API key (when no --key-file)")
      ->capture_default_str();
  cli.add_option("--timeout", timeout, "Seconds before the request is given up")
      ->capture_default_str()
      ->check(CLI::Range(1, 600));
  CLI11_PARSE(cli, argc, argv);

  doz::Logger log("locimport", true);
  // A named key file wins over the environment, and one that cannot be opened ends the run instead
  // of falling back to the variable.
  if (!keyFile.empty()) {
    std::ifstream in(keyFile, std::ios::binary);
    if (!in) {
      log.Error("Cannot read the key file {}", keyFile);
      return 2;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    settings.apiKey = Trim(ss.str());
  } else if (const char* env = std::getenv(keyEnv.c_str())) {
    settings.apiKey = Trim(env);
  }
  // Also catches a key file or variable holding only blanks, as Trim has emptied it.
  if (settings.apiKey.empty()) {
    log.Error("No API key: give --key-file or set {}", keyEnv);
    return 2;
  }

  // Wraps the request: global setup goes before the first handle and cleanup after the last, which
  // CurlGet's function closes itself.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  doz::LoaderCSV loader(settings, log);
  log.Info("Requesting {}", loader.RequestUrl());
  bool ok = loader.LoadSpreadsheet(CurlGet(timeout), out);
  curl_global_cleanup();
  return ok ? 0 : 1;
}
