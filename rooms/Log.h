#pragma once
// The room service logs through a callback so that it needs no engine: the
// client wires it to its App's logger, the server to its own sink.
#include <functional>
#include <string_view>

namespace rooms {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };
using LogFn = std::function<void(LogLevel, std::string_view)>;

}  // namespace rooms
