#pragma once
// Where analytics events go: a custom event is a name with named values.
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace doz {

class Logger;

using AnalyticValue = std::variant<std::string, int, bool>;
using AnalyticValues = std::map<std::string, AnalyticValue>;

class IAnalyticsSink {
 public:
  virtual ~IAnalyticsSink() = default;
  virtual void Send(const std::string& eventName, const AnalyticValues& values) = 0;
};

// Appends one JSON line per event, {"name": ..., "values": {...}}, to a file
// (analytics.jsonl in the client's data directory). A failing write is
// logged once and the game goes on.
class JsonlAnalyticsSink : public IAnalyticsSink {
 public:
  JsonlAnalyticsSink(std::filesystem::path file, Logger& log) : _file(std::move(file)), _log(log) {}
  void Send(const std::string& eventName, const AnalyticValues& values) override;
  const std::filesystem::path& File() const { return _file; }

 private:
  std::filesystem::path _file;
  Logger& _log;
  bool _failureLogged = false;
};

}  // namespace doz
