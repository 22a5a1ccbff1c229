// dozivaduv-roomd: the realtime room service over ENet.
#include <httplib.h>
#include <signal.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "rooms/EnetTransport.h"
#include "rooms/LocalDirectory.h"
#include "rooms/Metrics.h"
#include "rooms/MetricsEndpoint.h"
#include "rooms/OsRandom.h"
#include "rooms/RedisDirectory.h"
#include "rooms/WebSocketListener.h"

namespace {

// One core's share of the node: its own socket, server core and rooms, a node
// of the lobby directory of its own. The shards of a process share a
// directory in memory (or each is a node in Redis), so a client reaching any
// of them is sent to its room's shard as it would be to another node.
struct Shard {
  // At most one of `redis` and `local` is set, and `directory` points at it; it stays null for a
  // single shard without Redis. Members are destroyed in reverse order, so `server` goes before
  // the directory it uses.
  std::unique_ptr<rooms::RedisDirectory> redis;
  std::unique_ptr<rooms::Directory> local;
  rooms::Directory* directory = nullptr;
  std::unique_ptr<rooms::EnetServer> server;
  // Filled in once the servers are bound, because the port may have been picked by the system.
  std::string advertise;
  std::thread loop;  // the first shard runs on the main thread
  std::mutex mutex;  // guards `snapshot`, published by the shard's loop
  rooms::MetricsSnapshot snapshot;
};

// HOST:PORT with the port moved on by `offset`; false when it does not fit.
bool OffsetAddress(const std::string& address, int offset, std::string& out) {
  std::string host;
  uint16_t port = 0;
  // The sum is an int, so it cannot wrap at 16 bits before the comparison: port 65530 with offset
  // 5 gives 65535 and passes, offset 6 is refused. `out` is written only on success.
  if (!rooms::ParseHostPort(address, host, port) || port + offset > 65535) return false;
  out = fmt::format("{}:{}", host, port + offset);
  return true;
}

// The cluster secret from its file or the environment; never from the command line, never logged.
doz::Result<std::string> ReadSecret(const std::string& file) {
  std::string secret;
  // A named file wins over the environment, and one that cannot be read is an error, not a reason
  // to fall back. Only the file's text loses its trailing line ends, so a file ending in a newline
  // matches the bare value set elsewhere; the environment's value is taken as it is.
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return doz::Failure(fmt::format("cannot read the cluster secret file '{}'", file));
    std::stringstream text;
    text << in.rdbuf();
    secret = text.str();
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
  } else if (const char* env = std::getenv("DOZIVADUV_CLUSTER_SECRET")) {
    secret = env;
  } else {
    return doz::Failure(
        "--redis needs the cluster secret: --cluster-secret-file PATH or the environment variable "
        "DOZIVADUV_CLUSTER_SECRET");
  }
  // Counted after the line ends are gone, so 15 bytes and a newline are refused.
  if (secret.size() < 16) return doz::Failure("the cluster secret is shorter than 16 bytes");
  return secret;
}

}  // namespace

// The order of the steps matters: signals are blocked before this function starts its threads, the
// servers are bound before their addresses are advertised, and the other shards' first figures are
// taken before their loops run. After that the main thread runs the first shard, the WebSocket
// listener and the metrics publishing in one loop until a signal arrives.
int main(int argc, char** argv) {
  CLI::App cli{"dozivaduv-roomd: lobby, rooms, replicated objects and remote calls over reliable UDP"};
  rooms::EnetServerConfig net;
  rooms::ServerConfig core;
  std::string logLevel = "info";
  std::string metricsAddress;
  std::string redisUrl, secretFile;
  rooms::RedisDirectoryConfig cluster;
  cli.add_option("--port", net.port, "UDP port to listen on (0: any free port)")->capture_default_str();
  cli.add_option("--bind", net.bind, "address to bind")->capture_default_str();
  cli.add_option("--region", core.region, "region label given to clients")->capture_default_str();
  cli.add_option("--max-rooms", core.maxRooms, "most rooms at once")->capture_default_str()->check(CLI::PositiveNumber);
  cli.add_option("--rejoin-seconds", core.rejoinSeconds,
                 "how long a player's seat is held after its connection drops without a leave (0: not held)")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 3600.0));
  // A given 0 is refused, so a zero further down means that the option was left out and the size
  // is picked for the machine.
  cli.add_option("--max-peers", net.maxPeers,
                 fmt::format("most client connections at once, over all shards (default: sized to this machine's "
                             "memory, at most {} per shard)",
                             rooms::kMaxPeersPerSocket))
      ->check(CLI::PositiveNumber);
  cli.add_option("--max-connections-per-address", core.maxConnectionsPerAddress,
                 "most connections from one address at once")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cli.add_option("--max-rooms-per-address", core.maxRoomsPerAddress, "most rooms created from one address at once")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cli.add_option("--max-buffered-bytes", core.maxBufferedBytesPerRoom,
                 "bytes of creations and buffered calls one room keeps for late joiners")
      ->capture_default_str()
      ->check(CLI::Range(size_t{64 * 1024}, size_t{1} << 30));
  cli.add_option("--timeout-ms", net.peerTimeoutMs, "silence after which a client is timed out")
      ->capture_default_str()
      ->check(CLI::Range(200u, 600000u));
  cli.add_option("--pass-ms", net.passMs,
                 "how long one pass takes in traffic before it flushes (0: after every arrival)")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 50.0));
  cli.add_option("--admit-from", net.admitFrom,
                 "share of the socket's buffer waiting unread from which calls and states are refused in part")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 1.0));
  cli.add_option("--admit-none", net.admitNone,
                 "share of the socket's buffer waiting unread at which all calls and states are refused")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 1.0));
  cli.add_option("--socket-batch", net.socketBatch,
                 "datagrams read or sent per system call (recvmmsg, sendmmsg; 1: one a call)")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1}, size_t{1024}));
  cli.add_option("--stale-ms", net.staleMs,
                 "after a stall the node cannot work off in time, calls and states that waited unread in the socket "
                 "longer than this are refused in part, all at twice as long (0: never)")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 10000.0));
  cli.add_option("--metrics", metricsAddress, "HOST:PORT of a Prometheus text endpoint at /metrics (none when empty)");
  cli.add_option(
      "--redis", redisUrl,
      "redis://HOST:PORT[/DB] of the lobby directory shared with other nodes (none: this node serves alone)");
  cli.add_option("--node", cluster.node, "this node's name in the directory (letters, digits, '.', '-', '_')");
  cli.add_option("--advertise", cluster.advertise,
                 "HOST:PORT where clients reach this node (default: the bound address and port)");
  cli.add_option("--cluster-secret-file", secretFile,
                 "file holding the secret shared by every node (or the environment variable DOZIVADUV_CLUSTER_SECRET)");
  cli.add_option("--directory-ttl", cluster.ttlSeconds, "seconds a node's records outlive its last heartbeat")
      ->capture_default_str()
      ->check(CLI::Range(1.0, 600.0));
  cli.add_option("--ticket-seconds", core.ticketSeconds, "how long a redirect ticket may be used")
      ->capture_default_str()
      ->check(CLI::Range(1.0, 300.0));
  cli.add_option("--balance-margin", core.balanceMargin,
                 "a create goes to another node of the region with at least this many fewer connections")
      ->capture_default_str();
  uint16_t wsPort = 0, webPort = 8080;
  std::string webRoot;
  // The option itself is kept because port 0 is a valid request; only its count tells whether a
  // listener was asked for.
  auto* wsOption = cli.add_option("--ws-port", wsPort,
                                  "TCP port of the WebSocket listener for browsers, on the --bind address (0: any free "
                                  "port; none when not given)");
  cli.add_option("--web-root", webRoot, "folder of the built browser client to serve over HTTP (none when empty)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--web-port", webPort, "HTTP port of --web-root, on the --bind address (0: any free port)")
      ->capture_default_str();
  unsigned threads = 1;
  cli.add_option("--threads", threads,
                 "shards of the node, one service loop and UDP port each (--port, --port+1, ...); a room lives on "
                 "one, the lobby lists them all and clients are sent to their room's shard")
      ->capture_default_str()
      ->check(CLI::Range(1u, 64u));
  cli.add_option("--log-level", logLevel, "debug, info, warning or error")
      ->capture_default_str()
      ->check(CLI::IsMember({"debug", "info", "warning", "error"}));
  CLI11_PARSE(cli, argc, argv);

  auto log = spdlog::stderr_color_mt("roomd");
  log->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] %v");
  log->set_level(spdlog::level::from_str(logLevel == "warning" ? "warn" : logLevel));
  log->flush_on(spdlog::level::info);
  core.log = [log](rooms::LogLevel level, std::string_view text) {
    // Indexed by the numeric value of the level, so the entries must stay in the order of
    // rooms::LogLevel, and a level added there needs one here.
    static constexpr spdlog::level::level_enum map[] = {spdlog::level::debug, spdlog::level::info, spdlog::level::warn,
                                                        spdlog::level::err};
    // The text is an argument and not the format string, so braces in it are logged as they are.
    log->log(map[static_cast<int>(level)], "{}", text);
  };

  // Signals arrive as readable data on a descriptor: no handler, no global flag.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Threads inherit the mask of the thread that creates them, so this has to come before the
  // shard, web and metrics threads. A thread that left these signals unblocked could receive one
  // and end the process by the default action, past the orderly stop below.
  if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
    log->error("cannot block SIGINT/SIGTERM");
    return 1;
  }
  // Non-blocking, because the main loop reads it on every pass and must not wait there.
  int sigFd = signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (sigFd < 0) {
    log->error("cannot open a signal descriptor");
    return 1;
  }

  std::string metricsHost;
  uint16_t metricsPort = 0;
  if (!metricsAddress.empty() && !rooms::ParseHostPort(metricsAddress, metricsHost, metricsPort)) {
    log->error("--metrics '{}' is not HOST:PORT", metricsAddress);
    return 1;
  }

  std::string secret;
  if (!redisUrl.empty()) {
    auto address = rooms::ParseRedisUrl(redisUrl);
    if (!address) {
      log->error("--redis is not redis://HOST:PORT[/DB]: {}", address.Error());
      return 1;
    }
    // With several shards the name gets a suffix, and the last one is the longest: 12 shards end
    // at NAME.11. If that fits the limit, the others do too.
    if (!rooms::IsValidNodeName(cluster.node) ||
        (threads > 1 && !rooms::IsValidNodeName(fmt::format("{}.{}", cluster.node, threads - 1)))) {
      log->error("--redis needs --node NAME: 1 to 64 letters, digits, '.', '-' or '_'{}",
                 threads > 1 ? " (with --threads, the shards are NAME.0, NAME.1, ...)" : "");
      return 1;
    }
    auto read = ReadSecret(secretFile);
    if (!read) {
      log->error("{}", read.Error());
      return 1;
    }
    secret = *read;
    cluster.redis = *address;
    // Region and log are taken from the server's settings, so the directory and the servers agree
    // on them.
    cluster.region = core.region;
    cluster.secret = secret;
    cluster.log = core.log;
  } else if (threads > 1) {
    // Tickets between the shards of one process: a secret of this run's own.
    uint8_t bytes[32];
    if (!rooms::FillOsRandom(bytes)) {
      log->error("cannot read the system's random source for the shards' ticket secret");
      return 1;
    }
    // The length is given explicitly because random bytes may include zeros, which would end a C
    // string early.
    secret.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  // Clients are sent from shard to shard by address, and a wildcard address is nothing they could
  // connect to.
  if (threads > 1 && cluster.advertise.empty() && (net.bind == "0.0.0.0" || net.bind == "::")) {
    log->error("--threads with --bind {} needs --advertise HOST:PORT (the first shard's; the others follow it)",
               net.bind);
    return 1;
  }
  // Checking the last shard is enough, since it has the highest port: HOST:7000 with 4 shards ends
  // at 7003.
  if (std::string last; threads > 1 && !cluster.advertise.empty() &&
                        !OffsetAddress(cluster.advertise, static_cast<int>(threads - 1), last)) {
    log->error("--advertise '{}' is not HOST:PORT with room for {} shards' ports", cluster.advertise, threads);
    return 1;
  }
  // Port 0 is exempt because each shard then gets a free port of its own. From 65530, 6 shards
  // fit, ending at 65535, and 7 do not.
  if (threads > 1 && net.port != 0 && net.port + threads - 1 > 65535) {
    log->error("--port {} leaves no room for {} shards' ports", net.port, threads);
    return 1;
  }

  if (net.maxPeers > rooms::kMaxPeersPerSocket * threads) {
    log->error("--max-peers {} is over the {} connections {} socket{} hold{}", net.maxPeers,
               rooms::kMaxPeersPerSocket * threads, threads, threads == 1 ? "" : "s", threads == 1 ? "s" : "");
    return 1;
  }
  // The node's bounds are over all its shards.
  const size_t maxPeers = net.maxPeers == 0 ? rooms::DefaultMaxPeers(net, threads) : net.maxPeers;
  // Every shard must get a share of at least 1, since 0 in its settings stands for a size picked
  // by default.
  if (maxPeers < threads) {
    log->error("--max-peers {} is fewer than one connection for each of {} shards", maxPeers, threads);
    return 1;
  }
  rooms::ServerConfig shardCore = core;
  // Rounded up, so the shards together may hold slightly more than asked for: 10 rooms over 4
  // shards give (10 + 3) / 4 = 3 each, 12 in all.
  shardCore.maxRooms = std::max<size_t>(1, (core.maxRooms + threads - 1) / threads);
  // The secret is empty only for a single shard without Redis, which then keeps the default
  // setting.
  if (!secret.empty()) shardCore.clusterSecret = secret;

  // The directories outlive the servers that use them.
  std::unique_ptr<rooms::LocalDirectory> hub;
  // Needed only when several shards share a lobby without Redis. It is declared before `shards`,
  // so it is destroyed after the directories it handed out.
  if (redisUrl.empty() && threads > 1) hub = std::make_unique<rooms::LocalDirectory>(core.region);
  // Held by pointer because a Shard, with its mutex, cannot be moved, and because `server` and the
  // shard threads keep references that must survive the vector's growth.
  std::vector<std::unique_ptr<Shard>> shards;
  for (unsigned i = 0; i < threads; ++i) {
    auto shard = std::make_unique<Shard>();
    std::string name =
        threads == 1 ? cluster.node : fmt::format("{}.{}", cluster.node.empty() ? "shard" : cluster.node, i);
    if (!redisUrl.empty()) {
      rooms::RedisDirectoryConfig config = cluster;
      config.node = name;
      shard->redis = std::make_unique<rooms::RedisDirectory>(config);
      shard->directory = shard->redis.get();
    } else if (hub) {
      shard->local = hub->AddShard(name);
      shard->directory = shard->local.get();
    }
    rooms::ServerConfig config = shardCore;
    config.directory = shard->directory;
    // Each shard changes its own copy. A bound of 10 over 4 shards is shared out as 3, 3, 2 and 2;
    // a single shard gets the option's value unchanged, including a 0.
    rooms::EnetServerConfig netConfig = net;
    // The node's bound shared out, the remainder to the first shards.
    if (threads > 1) netConfig.maxPeers = maxPeers / threads + (i < maxPeers % threads ? 1 : 0);
    if (net.port != 0) netConfig.port = static_cast<uint16_t>(net.port + i);
    shard->server = std::make_unique<rooms::EnetServer>(netConfig, config);
    if (auto started = shard->server->Start(); !started) {
      log->error("{}", started.Error());
      return 1;
    }
    if (i == 0)
      log->info("listening on {}:{}", net.bind, shard->server->Port());
    else
      log->info("shard {} of {} listening on {}:{}", i, threads, net.bind, shard->server->Port());
    shards.push_back(std::move(shard));
  }
  rooms::EnetServer& server = *shards.front()->server;
  size_t heldPeers = 0;
  for (auto& shard : shards) heldPeers += shard->server->MaxPeers();
  log->info("holds at most {} connections{}{}", heldPeers, threads > 1 ? fmt::format(" over {} shards", threads) : "",
            net.maxPeers == 0 ? " (sized to this machine; --max-peers sets it)" : "");
  // Browsers reach the first shard over WebSockets; the listener goes before the server.
  std::unique_ptr<rooms::WebSocketListener> ws;
  if (wsOption->count() > 0) {
    rooms::WebSocketListenerConfig wsConfig;
    wsConfig.bind = net.bind;
    wsConfig.port = wsPort;
    wsConfig.peerTimeoutMs = net.peerTimeoutMs;
    // The listener works on the first shard's core, so it has to be serviced on the thread that
    // runs that shard, which is the main one.
    ws = std::make_unique<rooms::WebSocketListener>(wsConfig, server.Core());
    if (auto started = ws->Start(); !started) {
      log->error("{}", started.Error());
      return 1;
    }
    server.AttachListener(wsConfig.firstConnId, *ws);
    log->info("WebSocket listener on {}:{}", net.bind, ws->Port());
  }
  for (unsigned i = 0; i < threads; ++i) {
    Shard& shard = *shards[i];
    // The port is read back from the bound server, so --port 0 still gives a real address. With
    // --advertise HOST:7000, the shard with index 2 becomes HOST:7002.
    if (cluster.advertise.empty())
      shard.advertise = fmt::format("{}:{}", net.bind, shard.server->Port());
    else
      OffsetAddress(cluster.advertise, static_cast<int>(i), shard.advertise);
    if (hub) hub->Advertise(shard.directory->NodeName(), shard.advertise);
  }
  if (!redisUrl.empty()) {
    // Only a single shard can get this far with a wildcard address and nothing to advertise;
    // several were stopped by the earlier check.
    if (cluster.advertise.empty() && (net.bind == "0.0.0.0" || net.bind == "::")) {
      log->error("--redis with --bind {} needs --advertise HOST:PORT", net.bind);
      return 1;
    }
    // The address is only known once bound; the directory starts with it.
    for (auto& shard : shards) {
      if (auto started = shard->redis->Start(shard->advertise); !started) {
        log->error("{}", started.Error());
        return 1;
      }
      log->info("node '{}' of region '{}', advertised at {}, lobby directory at {}:{}", shard->redis->NodeName(),
                core.region, shard->advertise, cluster.redis.host, cluster.redis.port);
    }
  } else if (hub) {
    log->info("{} shards share the lobby: {} to {}", threads, shards.front()->advertise, shards.back()->advertise);
  }

  // The endpoint answers on a worker of its own from the text the service loop
  // publishes; a server's state is only ever touched by its own loop.
  auto snapshotAll = [&] {
    std::vector<rooms::MetricsSnapshot> all;
    all.push_back(rooms::TakeSnapshot(server, shards.front()->directory));
    for (size_t i = 1; i < shards.size(); ++i) {
      std::lock_guard lock(shards[i]->mutex);
      all.push_back(shards[i]->snapshot);
    }
    return rooms::MergeSnapshots(all);
  };
  std::unique_ptr<rooms::MetricsEndpoint> metrics;
  if (!metricsAddress.empty()) {
    // The other loops have not started yet, so their servers can still be read from here. This way
    // the first published text covers every shard and not empty figures.
    for (size_t i = 1; i < shards.size(); ++i)
      shards[i]->snapshot = rooms::TakeSnapshot(*shards[i]->server, shards[i]->directory);
    metrics = std::make_unique<rooms::MetricsEndpoint>(
        rooms::MetricsEndpointConfig{.host = metricsHost, .port = metricsPort, .log = core.log});
    // Published before the endpoint starts, so that the first request already finds text.
    metrics->Publish(rooms::PrometheusText(snapshotAll()));
    if (auto started = metrics->Start(); !started) {
      log->error("{}", started.Error());
      return 1;
    }
    log->info("metrics on http://{}:{}/metrics", metricsHost, metrics->Port());
  }
  auto lastSnapshot = std::chrono::steady_clock::now();

  // The other shards' loops; each publishes its figures for the endpoint.
  std::atomic<bool> stopping{false};
  for (size_t i = 1; i < shards.size(); ++i) {
    Shard& shard = *shards[i];
    // The shard and the stop flag are captured by reference and must outlive the thread. The index
    // is copied because the loop goes on changing it, and whether metrics are on is settled once,
    // here.
    shard.loop = std::thread([&shard, &stopping, i, withMetrics = metrics != nullptr] {
      // Linux limits a thread name to 15 characters and refuses a longer one outright, hence the
      // cut; "roomd-shard63" has 13.
      pthread_setname_np(pthread_self(), fmt::format("roomd-shard{}", i).substr(0, 15).c_str());
      auto last = std::chrono::steady_clock::now();
      // Relaxed order is enough because the flag carries no other data with it; the join after the
      // main loop is what makes the shard's last writes visible. The flag is looked at between
      // passes, so a stop waits for the current Service call to return.
      while (!stopping.load(std::memory_order_relaxed)) {
        shard.server->Service(10);
        if (withMetrics && std::chrono::steady_clock::now() - last > std::chrono::milliseconds(250)) {
          last = std::chrono::steady_clock::now();
          rooms::MetricsSnapshot snapshot = rooms::TakeSnapshot(*shard.server, shard.directory);
          // The figures are gathered before the lock is taken, so it covers just the copy and
          // barely holds up the main thread when that merges them.
          std::lock_guard lock(shard.mutex);
          shard.snapshot = snapshot;
        }
      }
    });
  }

  // The browser client's files, and where its WebSocket is ("/dozivaduv.json").
  httplib::Server web;
  std::thread webThread;
  if (!webRoot.empty()) {
    if (!web.set_mount_point("/", webRoot)) {
      log->error("cannot serve the folder '{}'", webRoot);
      return 1;
    }
    // Browsers compile WebAssembly while it streams in only when it is served with this type.
    web.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    web.set_file_extension_and_mimetype_mapping("data", "application/octet-stream");
    // Doubled braces print as single ones: port 8081 gives {"wsPort":8081}. Without a listener the
    // page gets an empty object.
    std::string config = ws ? fmt::format("{{\"wsPort\":{}}}", ws->Port()) : "{}";
    web.Get("/dozivaduv.json", [config](const httplib::Request&, httplib::Response& response) {
      // The port can differ from run to run, as with --ws-port 0, so a cached answer could point
      // to an old one.
      response.set_header("Cache-Control", "no-store");
      response.set_content(config, "application/json");
    });
    // Both ways of binding end in one number: the bound port, or -1 on failure. Binding here and
    // not on the web thread makes a port chosen by the system known in time for the log line.
    int bound = webPort == 0 ? web.bind_to_any_port(net.bind) : (web.bind_to_port(net.bind, webPort) ? webPort : -1);
    if (bound <= 0) {
      log->error("cannot serve the web client on {}:{}", net.bind, webPort);
      return 1;
    }
    // listen_after_bind blocks until the server is stopped, so it needs a thread of its own.
    webThread = std::thread([&] { web.listen_after_bind(); });
    log->info("web client from {} on http://{}:{}/", webRoot, net.bind, bound);
  }

  // One pass serves the first shard, then the browsers, then publishes metrics when due, then
  // looks for a signal. The first shard's state needs no lock because all of this happens on one
  // thread.
  for (;;) {
    // Browsers' traffic waits for this loop too: with WebSocket peers the ENet wait stays short.
    server.Service(ws && ws->Stats().connections > 0 ? 1 : 10);
    if (ws) ws->Service();
    if (metrics && std::chrono::steady_clock::now() - lastSnapshot > std::chrono::milliseconds(250)) {
      lastSnapshot = std::chrono::steady_clock::now();
      metrics->Publish(rooms::PrometheusText(snapshotAll()));
    }
    signalfd_siginfo info;
    // With no signal pending the read fails at once and the loop goes on; only a whole record
    // counts as a stop.
    if (read(sigFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      log->info("stopping on signal {}", info.ssi_signo);
      break;
    }
  }
  close(sigFd);
  // The other loops have to end before the totals below are read, because those calls reach into
  // servers that belong to their threads.
  stopping = true;
  // The first shard has no thread to join, which is why joinable is asked.
  for (auto& shard : shards)
    if (shard->loop.joinable()) shard->loop.join();
  if (webThread.joinable()) {
    // Makes the blocked listen call return; without it the join would wait forever.
    web.stop();
    webThread.join();
  }
  if (metrics) metrics->Stop();
  size_t openRooms = 0, openConnections = 0;
  for (auto& shard : shards) {
    // No lock is needed any more: the other loops are joined, and the first shard's loop was this
    // thread's own.
    openRooms += shard->server->Core().RoomCount();
    openConnections += shard->server->Core().ConnectionCount();
  }
  log->info("stopped with {} room(s) and {} connection(s) open", openRooms, openConnections);
  return 0;
}
