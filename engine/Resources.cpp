/*
 * Turns a resource name into a file under the root folder and reads it as text or JSON. LoadJson
 * goes through LoadText and that through Resolve, which checks the name before it touches the file
 * system. Failures come back as nullopt; a refused name is logged in Resolve, while a missing file
 * is logged only by LoadJson.
 */
#include "engine/Resources.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Logger.h"

#ifndef DOZ_ASSETS_DIR
#define DOZ_ASSETS_DIR "assets"
#endif

namespace doz {

bool Resources::IsSafeName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.front() == '/') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.' || c == '/';
    if (!ok) return false;
  }
  // No empty, "." or ".." path segments.
  size_t start = 0;
  // The <= lets a trailing slash produce one last empty segment: "maze/" is refused when start
  // reaches 5, its length.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view seg = name.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    start = end + 1;
  }
  return true;
}

std::filesystem::path Resources::DefaultRoot() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("DOZIVADUV_ASSETS"); env && *env) return env;
  return DOZ_ASSETS_DIR;
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view name) const {
  if (!IsSafeName(name)) {
    _log.Error("Resources: refused resource name \"{}\"", name);
    return std::nullopt;
  }
  // The first match wins, so X.json hides both X.txt and a bare X.
  for (const char* ext : {".json", ".txt", ""}) {
    std::filesystem::path p = _root / (std::string(name) + ext);
    std::error_code ec;
    // The error_code overload makes a file system error read as "no such file" instead of
    // throwing.
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view name) const {
  auto p = Resolve(name);
  if (!p) return std::nullopt;
  std::ifstream in(*p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::optional<nlohmann::json> Resources::LoadJson(std::string_view name) const {
  auto text = LoadText(name);
  if (!text) {
    _log.Error("Resources: resource \"{}\" not found", name);
    return std::nullopt;
  }
  // With exceptions switched off by the last argument, malformed text gives a discarded value.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded()) {
    _log.Error("Resources: resource \"{}\" is not valid JSON", name);
    return std::nullopt;
  }
  return j;
}

}  // namespace doz
