#pragma once
// A virtual X display of the test's own, and a way to run a program on it.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace doz::testing {

class XvfbDisplay {
 public:
  // Starts Xvfb on a free display number; empty with the reason in `why`
  // when it cannot start (no Xvfb installed, or it refused).
  static std::optional<XvfbDisplay> Start(std::string& why);
  ~XvfbDisplay();
  XvfbDisplay(XvfbDisplay&& o) noexcept : _pid(o._pid), _display(std::move(o._display)) { o._pid = -1; }
  XvfbDisplay& operator=(XvfbDisplay&&) = delete;
  const std::string& Name() const { return _display; }  // ":N"

 private:
  XvfbDisplay() = default;
  int _pid = -1;
  std::string _display;
};

struct RunResult {
  int status = -1;  // exit code; -1 when killed or not started
  std::string output;
};

// Runs a program with extra environment, its stdout and stderr captured,
// killed when it outlives the timeout.
RunResult RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     std::chrono::seconds timeout);

}  // namespace doz::testing
