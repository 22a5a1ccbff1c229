/*
 * Starts a real store and room server nodes on this machine and ties their lifetime to C++
 * objects. A test creates a RedisProcess and a SecretFile and passes both to StartNode, which
 * turns them into command line options. The store's queries open a new connection per call, so
 * they keep working after Stop and Start. Start failures are quiet: without a redis-server or a
 * free port no process runs, and a caller finds out through Ping.
 */
#pragma once
// A redis-server and dozivaduv-roomd nodes sharing it, as child processes, for
// the cluster's integration tests; and a way to read everything in the store.
#include <arpa/inet.h>
#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/rooms/RoomdProcess.h"

namespace rooms::test {

// Binds to port 0 so that the kernel picks a free port, then reads the number back. The type
// selects TCP (SOCK_STREAM) or UDP (SOCK_DGRAM). Returns 0 on failure; the port is not held after
// the return.
inline uint16_t FreePort(int type) {
  int fd = socket(AF_INET, type, 0);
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

// The redis-server on PATH, or empty.
inline std::string RedisServerPath() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  // With <= a trailing empty PATH entry is tried too, and it means the current directory. For
  // "a:b" the starts are 0 and 2, and then 4 ends the loop.
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::filesystem::path candidate = std::filesystem::path(dirs.substr(at, end - at)) / "redis-server";
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    at = end + 1;
  }
  return {};
}

// redis-server on a free port without persistence; Stop and Start keep the port.
class RedisProcess {
 public:
  RedisProcess() : port(FreePort(SOCK_STREAM)) { Start(); }
  ~RedisProcess() { Stop(); }
  void Start() {
    std::string path = RedisServerPath();
    if (path.empty() || port == 0) return;
    _pid = fork();
    if (_pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      std::string p = std::to_string(port);
      // No snapshots and no append-only file, so a store that is stopped and started again comes
      // back empty.
      execl(path.c_str(), path.c_str(), "--port", p.c_str(), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no",
            static_cast<char*>(nullptr));
      // _exit skips the exit handlers and stream buffers that the child copied from the test
      // process.
      _exit(127);
    }
    // Waits up to 200 times 10 ms, about two seconds, for the first answer.
    for (int i = 0; i < 200 && !Ping(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // As a crash or a lost network does: at once, without a goodbye.
  void Stop() {
    // Makes a second Stop harmless, as when the destructor follows a Stop made by the test.
    if (_pid <= 0) return;
    kill(_pid, SIGKILL);
    // Waits until the process is gone, so that a following Start can bind the same port.
    waitpid(_pid, nullptr, 0);
    _pid = -1;
  }
  bool Ping() const {
    redisContext* c = redisConnect("127.0.0.1", port);
    // redisConnect can return null or a context that carries an error; the second kind must still
    // be freed.
    bool ok = c && !c->err;
    if (ok) {
      auto* r = static_cast<redisReply*>(redisCommand(c, "PING"));
      ok = r && r->type == REDIS_REPLY_STATUS;
      if (r) freeReplyObject(r);
    }
    if (c) redisFree(c);
    return ok;
  }
  std::string Url() const { return "redis://127.0.0.1:" + std::to_string(port); }

  // Every key with its value as text (hash fields "field=value" joined; sets and lists their members).
  std::map<std::string, std::string> Everything() const {
    std::map<std::string, std::string> out;
    redisContext* c = redisConnect("127.0.0.1", port);
    if (!c || c->err) {
      if (c) redisFree(c);
      return out;
    }
    std::string cursor = "0";
    do {
      // SCAN starts at cursor 0 and is finished when the server returns 0 again. It may report a
      // key twice, which the map absorbs.
      auto* page = static_cast<redisReply*>(redisCommand(c, "SCAN %s COUNT 1000", cursor.c_str()));
      if (!page || page->type != REDIS_REPLY_ARRAY || page->elements != 2) {
        if (page) freeReplyObject(page);
        break;
      }
      // Copied before the page is freed, because the string belongs to the reply.
      cursor = page->element[0]->str;
      for (size_t i = 0; i < page->element[1]->elements; ++i) {
        std::string key = page->element[1]->element[i]->str;
        out[key] = ValueOf(c, key);
      }
      freeReplyObject(page);
    } while (cursor != "0");
    redisFree(c);
    return out;
  }
  void Command(const std::vector<std::string>& args) const {
    redisContext* c = redisConnect("127.0.0.1", port);
    if (!c || c->err) {
      if (c) redisFree(c);
      return;
    }
    // Passes explicit lengths, so arguments may hold spaces or zero bytes. The reply is dropped,
    // so a refused command goes unnoticed here.
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (auto& a : args) {
      argv.push_back(a.data());
      lengths.push_back(a.size());
    }
    if (auto* r = redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data()))
      freeReplyObject(static_cast<redisReply*>(r));
    redisFree(c);
  }

  uint16_t port;

 private:
  // Asks for the type first, because each type has its own read command.
  static std::string ValueOf(redisContext* c, const std::string& key) {
    auto* type = static_cast<redisReply*>(redisCommand(c, "TYPE %s", key.c_str()));
    std::string t = type && type->str ? type->str : "";
    if (type) freeReplyObject(type);
    const char* read = t == "string" ? "GET %s"
                       : t == "hash" ? "HGETALL %s"
                       : t == "set"  ? "SMEMBERS %s"
                       : t == "list" ? "LRANGE %s 0 -1"
                       : t == "zset" ? "ZRANGE %s 0 -1 WITHSCORES"
                                     : nullptr;
    // A key that expired since the scan has the type "none" and comes out as "(none)".
    if (!read) return "(" + t + ")";
    auto* r = static_cast<redisReply*>(redisCommand(c, read, key.c_str()));
    std::string out;
    if (r && r->type == REDIS_REPLY_STRING) out.assign(r->str, r->len);
    if (r && r->type == REDIS_REPLY_ARRAY)
      for (size_t i = 0; i < r->elements; ++i) {
        // HGETALL alternates fields and values: "=" goes before odd elements and a space before
        // even ones after the first, as in "node=b players=many".
        out += (i % 2 && t == "hash") ? "=" : (i ? " " : "");
        if (r->element[i]->str) out.append(r->element[i]->str, r->element[i]->len);
      }
    if (r) freeReplyObject(r);
    return out;
  }
  // -1 while no process runs.
  pid_t _pid = -1;
};

// A secret file for the nodes of one test.
class SecretFile {
 public:
  SecretFile() {
    // The process id and the object's address keep apart the files of tests that run at the same
    // time.
    path = std::filesystem::temp_directory_path() /
           ("doz-secret-" + std::to_string(getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    // ClusterTest computes room keys from this text without the newline, so the two must change
    // together.
    std::ofstream(path) << "a test cluster secret, long enough\n";
  }
  ~SecretFile() { std::filesystem::remove(path); }
  std::filesystem::path path;
};

// One node of the cluster: a roomd with the directory options.
inline std::unique_ptr<RoomdProcess> StartNode(const RedisProcess& redis, const SecretFile& secret,
                                               const std::string& name, std::vector<std::string> extra = {}) {
  // The directory TTL of 2 seconds is what the cluster tests' time limits are built on.
  std::vector<std::string> args = {
      "--redis", redis.Url(), "--node", name, "--cluster-secret-file", secret.path.string(), "--directory-ttl", "2"};
  args.insert(args.end(), extra.begin(), extra.end());
  return std::make_unique<RoomdProcess>(args);
}

}  // namespace rooms::test
