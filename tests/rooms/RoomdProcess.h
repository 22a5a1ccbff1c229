#pragma once
// dozivaduv-roomd as a child process for integration tests: its port read from
// its "listening on" line, its log drained by a thread (a server that cannot
// write its log would stall), and its memory and the time the machine kept it
// waiting for a core read from /proc.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace rooms::test {

// The kernel's run-queue wait of a thread: seconds it was ready to run and had
// no core (a busy machine's share of a wall-clock figure); 0 when unknown.
inline double RunQueueWaitSeconds(const std::string& schedstat) {
  std::ifstream in(schedstat);
  double runNs = 0, waitNs = 0;
  if (!(in >> runNs >> waitNs)) return 0;
  return waitNs / 1e9;
}
inline double ThisThreadWaitSeconds() { return RunQueueWaitSeconds("/proc/thread-self/schedstat"); }

// A TCP port free at the moment of asking (for an endpoint a node binds).
inline uint16_t FreeTcpPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    if (fd >= 0) close(fd);
    return 0;
  }
  close(fd);
  return ntohs(a.sin_port);
}

// One series' value in Prometheus text; -1 when it is not there.
inline double Sample(const std::string& text, const std::string& series) {
  std::smatch m;
  std::string escaped = std::regex_replace(series, std::regex(R"([{}"+.])"), R"(\$&)");
  if (!std::regex_search(text, m, std::regex("(^|\n)" + escaped + " ([0-9.e+-]+)"))) return -1;
  return std::stod(m[2].str());
}

class RoomdProcess {
 public:
  explicit RoomdProcess(std::vector<std::string> extraArgs = {}) {
    std::vector<std::string> args = {DOZ_ROOMD_PATH, "--port",       "0",    "--bind",      "127.0.0.1", "--region",
                                     "eu",           "--timeout-ms", "1000", "--log-level", "info"};
    // A test's own time-out replaces the default.
    if (std::find(extraArgs.begin(), extraArgs.end(), "--timeout-ms") != extraArgs.end())
      args.erase(std::find(args.begin(), args.end(), "--timeout-ms"),
                 std::find(args.begin(), args.end(), "--log-level"));
    if (std::find(extraArgs.begin(), extraArgs.end(), "--port") != extraArgs.end())
      args.erase(args.begin() + 1, args.begin() + 3);
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    bool wantWs = std::find(extraArgs.begin(), extraArgs.end(), "--ws-port") != extraArgs.end();
    // The metrics endpoint binds after the UDP socket: a test that scrapes it waits for it too.
    bool wantMetrics = std::find(extraArgs.begin(), extraArgs.end(), "--metrics") != extraArgs.end();
    int fds[2];
    if (pipe(fds) != 0) return;
    _pid = fork();
    if (_pid == 0) {
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(DOZ_ROOMD_PATH, argv.data());
      _exit(127);
    }
    close(fds[1]);
    _out = fdopen(fds[0], "r");
    _reader = std::thread([this] { Read(); });
    std::unique_lock lock(_mutex);
    _changed.wait_for(lock, std::chrono::seconds(10), [&] {
      return (port != 0 && bounded && (!wantWs || wsPort != 0) && (!wantMetrics || metricsUp)) || _eof;
    });
  }
  // SIGTERM, then the rest of its log; the exit code says whether it stopped cleanly.
  int Stop() {
    if (_pid <= 0) return -1;
    kill(_pid, SIGTERM);
    if (_reader.joinable()) _reader.join();
    int status = 0;
    waitpid(_pid, &status, 0);
    _pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~RoomdProcess() {
    if (_pid > 0) {
      kill(_pid, SIGKILL);
      waitpid(_pid, nullptr, 0);
    }
    if (_reader.joinable()) _reader.join();
    if (_out) fclose(_out);
  }
  std::string Log() const {
    std::lock_guard lock(_mutex);
    return _log;
  }
  size_t LogLines() const {
    std::lock_guard lock(_mutex);
    return _lines;
  }
  // The resident set's high-water mark in KiB (VmHWM); 0 when unknown.
  size_t PeakRssKb() const { return Status("VmHWM:"); }
  size_t RssKb() const { return Status("VmRSS:"); }
  // The run-queue wait of its service loop (its main thread) so far.
  double WaitSeconds() const { return RunQueueWaitSeconds("/proc/" + std::to_string(_pid) + "/schedstat"); }
  pid_t Pid() const { return _pid; }
  uint16_t port = 0;
  std::vector<uint16_t> shardPorts;  // with --threads: every shard's port, the first one's (`port`) first
  bool bounded = false;              // every shard is bound (its bound of connections was logged)
  uint16_t wsPort = 0;               // with --ws-port: its WebSocket listener
  bool metricsUp = false;            // with --metrics: its endpoint is bound

 private:
  void Read() {
    char line[4096];
    std::regex listening(R"(listening on 127\.0\.0\.1:(\d+))");
    std::regex wsListening(R"(WebSocket listener on 127\.0\.0\.1:(\d+))");
    std::regex metricsListening(R"(metrics on http://)");
    std::regex shardListening(R"(shard \d+ of \d+ listening on 127\.0\.0\.1:(\d+))");
    while (_out && fgets(line, sizeof line, _out)) {
      std::lock_guard lock(_mutex);
      _log += line;
      ++_lines;
      std::cmatch m;
      if (wsPort == 0 && std::regex_search(line, m, wsListening)) {
        wsPort = static_cast<uint16_t>(std::stoi(m[1].str()));
        _changed.notify_all();
      }
      if (!metricsUp && std::regex_search(line, m, metricsListening)) {
        metricsUp = true;
        _changed.notify_all();
      }
      if (std::regex_search(line, m, shardListening)) {
        shardPorts.push_back(static_cast<uint16_t>(std::stoi(m[1].str())));
      } else if (port == 0 && std::regex_search(line, m, listening)) {
        port = static_cast<uint16_t>(std::stoi(m[1].str()));
        shardPorts.insert(shardPorts.begin(), port);
        _changed.notify_all();
      }
      if (!bounded && std::strstr(line, "holds at most")) {
        bounded = true;
        _changed.notify_all();
      }
    }
    std::lock_guard lock(_mutex);
    _eof = true;
    _changed.notify_all();
  }
  size_t Status(const std::string& key) const {
    std::ifstream in("/proc/" + std::to_string(_pid) + "/status");
    std::string word;
    while (in >> word)
      if (word == key) {
        size_t kb = 0;
        in >> kb;
        return kb;
      }
    return 0;
  }
  pid_t _pid = -1;
  FILE* _out = nullptr;
  std::thread _reader;
  mutable std::mutex _mutex;
  std::condition_variable _changed;
  std::string _log;
  size_t _lines = 0;
  bool _eof = false;
};

}  // namespace rooms::test
