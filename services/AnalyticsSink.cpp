/*
 * Writes each event as one line of JSON, opening and closing the file every time so that no handle
 * is held between events.
 */
#include "services/AnalyticsSink.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/Logger.h"

namespace doz {

void JsonlAnalyticsSink::Send(const std::string& eventName, const AnalyticValues& values) {
  nlohmann::ordered_json line;
  line["name"] = eventName;
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  // Visiting keeps the held type, so numbers and booleans are not written as strings.
  for (auto& [key, value] : values) std::visit([&, k = key](auto& v) { data[k] = v; }, value);
  line["values"] = std::move(data);
  // Replace rather than throw on text that is not UTF-8 (a service's message).
  std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  FILE* f = std::fopen(_file.c_str(), "ab");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered data may fail only on closing, so that result counts too; fclose comes first in the
  // expression so it runs even after a failed write.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok && !_failureLogged) {
    _failureLogged = true;
    _log.Error("Analytics: cannot write {}", _file.string());
  }
}

}  // namespace doz
