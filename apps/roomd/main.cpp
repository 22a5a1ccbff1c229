// dozivaduv-roomd: the realtime room service over ENet.
#include <signal.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "rooms/EnetTransport.h"
#include "rooms/Metrics.h"
#include "rooms/MetricsEndpoint.h"
#include "rooms/RedisDirectory.h"
#include "rooms/WebRootServer.h"
#include "rooms/WebSocketListener.h"

namespace {

// The cluster secret from its file or the environment; never from the command line, never logged.
doz::Result<std::string> ReadSecret(const std::string& file) {
  std::string secret;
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
  if (secret.size() < 16) return doz::Failure("the cluster secret is shorter than 16 bytes");
  return secret;
}

}  // namespace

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
  cli.add_option("--max-peers", net.maxPeers,
                 fmt::format("most client connections at once (default: sized to this machine's memory, at most {})",
                             rooms::kMaxPeersPerSocket))
      ->check([](const std::string& text) {
        size_t n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || end != text.data() + text.size() || n == 0)
          return std::string("not a positive number");
        if (n > rooms::kMaxPeersPerSocket)
          return fmt::format("{} is over the {} connections one socket holds", n, rooms::kMaxPeersPerSocket);
        return std::string();
      });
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
  auto* wsOption = cli.add_option("--ws-port", wsPort,
                                  "TCP port of the WebSocket listener for browsers, on the --bind address (0: any free "
                                  "port; none when not given)");
  cli.add_option("--web-root", webRoot, "folder of the built browser client to serve over HTTP (none when empty)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--web-port", webPort, "HTTP port of --web-root, on the --bind address (0: any free port)")
      ->capture_default_str();
  cli.add_option("--log-level", logLevel, "debug, info, warning or error")
      ->capture_default_str()
      ->check(CLI::IsMember({"debug", "info", "warning", "error"}));
  CLI11_PARSE(cli, argc, argv);

  auto log = spdlog::stderr_color_mt("roomd");
  log->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] %v");
  log->set_level(spdlog::level::from_str(logLevel == "warning" ? "warn" : logLevel));
  log->flush_on(spdlog::level::info);
  core.log = [log](rooms::LogLevel level, std::string_view text) {
    static constexpr spdlog::level::level_enum map[] = {spdlog::level::debug, spdlog::level::info, spdlog::level::warn,
                                                        spdlog::level::err};
    log->log(map[static_cast<int>(level)], "{}", text);
  };

  // Signals arrive as readable data on a descriptor: no handler, no global flag.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  if (sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
    log->error("cannot block SIGINT/SIGTERM");
    return 1;
  }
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

  // The directory outlives the server that uses it.
  std::unique_ptr<rooms::RedisDirectory> directory;
  if (!redisUrl.empty()) {
    auto address = rooms::ParseRedisUrl(redisUrl);
    if (!address) {
      log->error("--redis is not redis://HOST:PORT[/DB]: {}", address.Error());
      return 1;
    }
    if (!rooms::IsValidNodeName(cluster.node)) {
      log->error("--redis needs --node NAME: 1 to 64 letters, digits, '.', '-' or '_'");
      return 1;
    }
    auto secret = ReadSecret(secretFile);
    if (!secret) {
      log->error("{}", secret.Error());
      return 1;
    }
    cluster.redis = *address;
    cluster.region = core.region;
    cluster.secret = *secret;
    core.clusterSecret = *secret;
    cluster.log = core.log;
    directory = std::make_unique<rooms::RedisDirectory>(cluster);
    core.directory = directory.get();
  }

  rooms::EnetServer server(net, core);
  if (auto started = server.Start(); !started) {
    log->error("{}", started.Error());
    return 1;
  }
  log->info("listening on {}:{}", net.bind, server.Port());
  log->info("holds at most {} connections{}", server.MaxPeers(),
            net.maxPeers == 0 ? " (sized to this machine; --max-peers sets it)" : "");
  // Browsers reach the same core over WebSockets; the listener goes before the server.
  std::unique_ptr<rooms::WebSocketListener> ws;
  if (wsOption->count() > 0) {
    rooms::WebSocketListenerConfig wsConfig;
    wsConfig.bind = net.bind;
    wsConfig.port = wsPort;
    wsConfig.peerTimeoutMs = net.peerTimeoutMs;
    ws = std::make_unique<rooms::WebSocketListener>(wsConfig, server.Core());
    if (auto started = ws->Start(); !started) {
      log->error("{}", started.Error());
      return 1;
    }
    server.AttachListener(wsConfig.firstConnId, *ws);
    log->info("WebSocket listener on {}:{}", net.bind, ws->Port());
  }
  if (directory) {
    if (cluster.advertise.empty()) {
      if (net.bind == "0.0.0.0" || net.bind == "::") {
        log->error("--redis with --bind {} needs --advertise HOST:PORT", net.bind);
        return 1;
      }
      cluster.advertise = fmt::format("{}:{}", net.bind, server.Port());
    }
    // The address is only known once bound; the directory starts with it.
    if (auto started = directory->Start(cluster.advertise); !started) {
      log->error("{}", started.Error());
      return 1;
    }
    log->info("node '{}' of region '{}', advertised at {}, lobby directory at {}:{}", cluster.node, core.region,
              cluster.advertise, cluster.redis.host, cluster.redis.port);
  }

  // The endpoint answers on a worker of its own from the text the service loop
  // publishes; the server's state is only ever touched by the loop.
  std::unique_ptr<rooms::MetricsEndpoint> metrics;
  if (!metricsAddress.empty()) {
    metrics = std::make_unique<rooms::MetricsEndpoint>(
        rooms::MetricsEndpointConfig{.host = metricsHost, .port = metricsPort, .log = core.log});
    metrics->Publish(rooms::PrometheusText(rooms::TakeSnapshot(server, directory.get())));
    if (auto started = metrics->Start(); !started) {
      log->error("{}", started.Error());
      return 1;
    }
    log->info("metrics on http://{}:{}/metrics", metricsHost, metrics->Port());
  }
  auto lastSnapshot = std::chrono::steady_clock::now();

  // The browser client's files, and where its WebSocket is ("/dozivaduv.json").
  std::unique_ptr<rooms::WebRootServer> web;
  if (!webRoot.empty()) {
    web = std::make_unique<rooms::WebRootServer>(
        rooms::WebRootConfig{.root = webRoot,
                             .host = net.bind,
                             .port = webPort,
                             .clientConfig = ws ? fmt::format("{{\"wsPort\":{}}}", ws->Port()) : "{}"});
    if (auto started = web->Start(); !started) {
      log->error("{}", started.Error());
      return 1;
    }
    log->info("web client from {} on http://{}:{}/", webRoot, net.bind, web->Port());
  }

  for (;;) {
    // Browsers' traffic waits for this loop too: with WebSocket peers the ENet wait stays short.
    server.Service(ws && ws->Stats().connections > 0 ? 1 : 10);
    if (ws) ws->Service();
    if (metrics && std::chrono::steady_clock::now() - lastSnapshot > std::chrono::milliseconds(250)) {
      lastSnapshot = std::chrono::steady_clock::now();
      metrics->Publish(rooms::PrometheusText(rooms::TakeSnapshot(server, directory.get())));
    }
    signalfd_siginfo info;
    if (read(sigFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      log->info("stopping on signal {}", info.ssi_signo);
      break;
    }
  }
  close(sigFd);
  if (web) web->Stop();
  if (metrics) metrics->Stop();
  log->info("stopped with {} room(s) and {} connection(s) open", server.Core().RoomCount(),
            server.Core().ConnectionCount());
  return 0;
}
