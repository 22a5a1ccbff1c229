/*
 * Filters log lines and passes them to an optional spdlog stderr logger and to a bounded buffer in
 * memory. Everything goes through Write, which applies the level, then the gate, then counts the
 * line before delivering it.
 */
#include "engine/Logger.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace doz {

namespace {
spdlog::level::level_enum ToSpd(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Off: return spdlog::level::off;
  }
  return spdlog::level::info;
}
}  // namespace

Logger::Logger(std::string name, bool toStderr, LogLevel level) : _level(level) {
  if (toStderr) {
    // Not registered with spdlog's registry: every client keeps its own.
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    _sink = std::make_shared<spdlog::logger>(std::move(name), sink);
    _sink->set_pattern("[%H:%M:%S.%e] [%n] [%l] %v");
    _sink->set_level(ToSpd(level));
  }
}

Logger::~Logger() = default;

void Logger::SetLevel(LogLevel level) {
  _level = level;
  // spdlog filters by its own level too, so both must change together or newly allowed lines would
  // never reach stderr.
  if (_sink) _sink->set_level(ToSpd(level));
}

void Logger::Write(LogLevel level, std::string_view text) {
  if (level < _level) return;
  if (_gate && !_gate(level)) return;
  ++_written;
  // The text is passed as an argument, not as the format, so braces inside it are printed as they
  // are.
  if (_sink) _sink->log(ToSpd(level), "{}", text);
  // A limit of 0 turns capturing off, and returning here also keeps pop_front away from an empty
  // deque.
  if (_captureLimit == 0) return;
  if (_captured.size() >= _captureLimit) _captured.pop_front();
  _captured.push_back({level, std::string(text)});
}

bool Logger::Contains(std::string_view text) const { return Count(text) > 0; }

// Counts matching lines, not occurrences: a line holding the text twice adds 1.
size_t Logger::Count(std::string_view text) const {
  size_t n = 0;
  for (auto& l : _captured) n += l.text.find(text) != std::string::npos;
  return n;
}

LogLevel Logger::ParseLevel(std::string_view name, LogLevel fallback) {
  if (name == "debug") return LogLevel::Debug;
  if (name == "info") return LogLevel::Info;
  if (name == "warning" || name == "warn") return LogLevel::Warning;
  if (name == "error") return LogLevel::Error;
  if (name == "off") return LogLevel::Off;
  return fallback;
}

}  // namespace doz
