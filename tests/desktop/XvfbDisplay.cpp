/*
 * Starts outside programs for tests with posix_spawn and reads what they report through a pipe.
 * Start launches an Xvfb server and returns an object that holds its process until the destructor
 * stops it. RunProgram runs a command to its end or its timeout and returns the output and exit
 * status.
 */
#include "tests/desktop/XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace doz::testing {
namespace {

// The result points into the given strings, so they must outlive the spawn call and stay unchanged
// until then. The closing null ends the list, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

bool OnPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The last entry has no colon after it, so end becomes the size and start goes one past it. For
  // "/usr/bin:/bin" start runs 0, 9, 14 and the loop stops at 14 > 13.
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::optional<XvfbDisplay> XvfbDisplay::Start(std::string& why) {
  if (!OnPath("Xvfb")) {
    why = "Xvfb is not installed (./dev.sh deps installs it)";
    return std::nullopt;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    why = "no pipe";
    return std::nullopt;
  }
  // Xvfb picks a free display number itself and writes it to the pipe once it accepts clients.
  std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24",
                                   "-nolisten", "tcp"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only the read end is closed in the child. The write end is inherited under the same number,
  // which is what -displayfd was given.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto argv = Pointers(args);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, read could not report end of file, and an Xvfb that died
  // early would be waited for until the deadline.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    why = std::string("Xvfb does not start: ") + strerror(rc);
    return std::nullopt;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    // Waits in slices of 100 ms so that the deadline is looked at again even when nothing arrives.
    if (poll(&p, 1, 100) > 0) {
      char buf[32];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
      // The number may come in pieces; the newline marks it as complete.
      if (number.find('\n') != std::string::npos) break;
    }
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    why = "Xvfb started but never accepted clients";
    return std::nullopt;
  }
  XvfbDisplay d;
  d._pid = pid;
  d._display = ":" + number;
  return d;
}

XvfbDisplay::~XvfbDisplay() {
  // The check matters: kill with 0 or -1 would signal a whole group of processes. waitpid then
  // collects the child so that no zombie stays behind.
  if (_pid > 0) {
    kill(_pid, SIGTERM);
    waitpid(_pid, nullptr, 0);
  }
}

// Runs argvIn[0], which must exist and is taken as a path without a PATH search. The child gets
// this process's environment with extraEnv laid over it, and its stdout and stderr share one pipe,
// so they arrive as one text.
RunResult RunProgram(const std::vector<std::string>& argvIn, const std::map<std::string, std::string>& extraEnv,
                     std::chrono::seconds timeout) {
  RunResult result;
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    // Splits at the first '=' only, so a value may contain more of them.
    auto eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (auto& [k, v] : extraEnv) env[k] = v;
  std::vector<std::string> envStrings;
  for (auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<std::string> args = argvIn;
  auto argv = Pointers(args);
  auto envp = Pointers(envStrings);

  int out[2];
  if (pipe(out) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    result.output = std::string("cannot start ") + args[0] + ": " + strerror(rc);
    return result;
  }
  // With a blocking read the inner loop would hang on a quiet child, and the exit and timeout
  // checks would not be reached.
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  bool done = false, killed = false;
  while (!done) {
    pollfd p{out[0], POLLIN, 0};
    // Emptying the pipe while the child runs also keeps it from blocking on a full one.
    poll(&p, 1, 50);
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
    if (waitpid(pid, &status, WNOHANG) == pid) {
      done = true;
    } else if (std::chrono::steady_clock::now() > deadline && !killed) {
      // The loop goes on after the kill until waitpid has collected the child.
      kill(pid, SIGKILL);
      killed = true;
    }
  }
  // The child may have written between the last read and its exit, so the rest is fetched here.
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
  close(out[0]);
  // A timeout or death by a signal gives -1, which no exit code (0 to 255) can equal.
  result.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (killed) result.output += "\n(killed after the timeout)";
  return result;
}

}  // namespace doz::testing
