#pragma once
// One logger per client. Lines go to stderr (when enabled) and to a capture
// buffer that tests and the on-screen log read.
#include <fmt/format.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace doz {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Logger {
 public:
  // name: shown in every line ("client-1", "roomd"); toStderr: echo lines.
  Logger(std::string name, bool toStderr, LogLevel level = LogLevel::Info);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // A gate sees every line that passes the level and may hold it back (the
  // room service's budget for lines a remote sender causes). Empty: none.
  using Gate = std::function<bool(LogLevel)>;
  void SetGate(Gate gate) { _gate = std::move(gate); }
  const Gate& gate() const { return _gate; }
  // Lines written since the logger was made (past the level and the gate).
  uint64_t Written() const { return _written; }

  void SetLevel(LogLevel level);
  LogLevel Level() const { return _level; }

  void Write(LogLevel level, std::string_view text);
  void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }

  template <class... A>
  void Info(fmt::format_string<A...> f, A&&... a) {
    if (_level <= LogLevel::Info) Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  void Warning(fmt::format_string<A...> f, A&&... a) {
    if (_level <= LogLevel::Warning) Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  void Error(fmt::format_string<A...> f, A&&... a) {
    if (_level <= LogLevel::Error) Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  void Debug(fmt::format_string<A...> f, A&&... a) {
    if (_level <= LogLevel::Debug) Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
  }

  // The most recent lines (bounded), oldest first.
  const std::deque<LogLine>& Captured() const { return _captured; }
  // True when some captured line contains the text.
  bool Contains(std::string_view text) const;
  size_t Count(std::string_view text) const;
  void ClearCaptured() { _captured.clear(); }
  void SetCaptureLimit(size_t n) { _captureLimit = n; }

  static LogLevel ParseLevel(std::string_view name, LogLevel fallback);

 private:
  std::shared_ptr<spdlog::logger> _sink;
  LogLevel _level;
  std::deque<LogLine> _captured;
  size_t _captureLimit = 4096;
  Gate _gate;
  uint64_t _written = 0;
};

}  // namespace doz
