#pragma once
// Shared pieces of the targets that read JSON files and assets.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/Logger.h"

namespace fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

inline std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// The bytes as the resource loader reads them; discarded when not JSON.
inline nlohmann::json ParseLikeResources(const uint8_t* data, size_t size) {
  return nlohmann::json::parse(Text(data, size), nullptr, false);
}

// The number a decoder took from `v` is the number written there: compared as
// text, so an unsigned value wrapped into a signed one is caught.
inline bool SameInt(const nlohmann::json& v, int64_t read) {
  return v.is_number_integer() && v.dump() == std::to_string(read);
}

inline std::string Str(const nlohmann::json& e, const char* key) {
  return e.is_object() && e.contains(key) && e[key].is_string() ? e[key].get<std::string>() : std::string();
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// One quiet logger for the whole run; each input starts with an empty capture.
inline doz::Logger& QuietLog() {
  static doz::Logger log("fuzz", false, doz::LogLevel::Debug);
  log.ClearCaptured();
  return log;
}

inline size_t Errors(const doz::Logger& log) {
  size_t n = 0;
  for (auto& line : log.Captured()) n += line.level == doz::LogLevel::Error;
  return n;
}

}  // namespace fuzz

// Undefined behaviour in a decoder is a finding, not a warning: stop there.
// (Each target is a single source, so this is defined once per binary.)
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
