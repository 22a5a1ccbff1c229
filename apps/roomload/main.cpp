// dozivaduv-roomload: rooms of clients calling each other through one or
// several room service nodes; prints deliveries per second, the delivery
// ratio and the latency of a call from sender to receiver.
#include <fmt/format.h>

#include <CLI/CLI.hpp>

#include "apps/roomload/RoomLoad.h"

int main(int argc, char** argv) {
  CLI::App cli{"dozivaduv-roomload: load for one or several room service nodes"};
  roomload::LoadConfig config;
  std::vector<uint16_t> ports;
  bool json = false;
  cli.add_option("--host", config.host, "server host")->capture_default_str();
  cli.add_option("--port", ports, "server port; repeat it for several nodes (rooms go to them in turn)")
      ->check(CLI::Range(1, 65535));
  cli.add_option("--rooms", config.rooms, "rooms")->capture_default_str()->check(CLI::PositiveNumber);
  cli.add_option("--players", config.players, "clients per room")->capture_default_str()->check(CLI::Range(2, 64));
  cli.add_option("--rate", config.rate, "calls per second per client")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cli.add_option("--bytes", config.bytes, "payload bytes per call")
      ->capture_default_str()
      ->check(CLI::Range(0, 100000));
  cli.add_option("--seconds", config.seconds, "measured seconds (after one second of warm-up)")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cli.add_option("--threads", config.threads, "client threads")->capture_default_str()->check(CLI::Range(1, 256));
  cli.add_option("--server-pid", config.serverPid, "the local server's process id, to report its CPU")
      ->check(CLI::PositiveNumber);
  cli.add_flag("--json", json, "print one JSON object");
  CLI11_PARSE(cli, argc, argv);
  if (!ports.empty()) config.ports = ports;

  auto result = roomload::RunLoad(config);
  if (!result) {
    fmt::print(stderr, "roomload: {}\n", result.Error());
    return 1;
  }
  const roomload::LoadFigures& f = *result;
  if (json) {
    fmt::print(
        "{{\"clients\": {}, \"seconds\": {:.3f}, \"sent\": {}, \"expected\": {}, \"delivered\": {}, "
        "\"deliveries_per_s\": {:.1f}, \"delivery_ratio\": {:.6f}, \"p50_ms\": {:.3f}, \"p99_ms\": {:.3f}, "
        "\"p999_ms\": {:.3f}, \"max_ms\": {:.3f}, \"server_cpu\": {:.3f}}}\n",
        f.clients, f.seconds, f.sent, f.expected, f.delivered, f.deliveriesPerSecond, f.deliveryRatio, f.p50Ms, f.p99Ms,
        f.p999Ms, f.maxMs, f.serverCpu);
  } else {
    fmt::print("{} clients in {} rooms, {} calls/s each of {} bytes, {:.1f} s measured\n", f.clients, config.rooms,
               config.rate, config.bytes, f.seconds);
    fmt::print("deliveries/s {:.0f}  delivered {:.3f}% ({} of {})\n", f.deliveriesPerSecond, 100 * f.deliveryRatio,
               f.delivered, f.expected);
    fmt::print("latency p50 {:.2f} ms  p99 {:.2f} ms  p999 {:.2f} ms  max {:.2f} ms\n", f.p50Ms, f.p99Ms, f.p999Ms,
               f.maxMs);
    if (f.serverCpu >= 0) fmt::print("server CPU {:.1f}% of one core\n", 100 * f.serverCpu);
  }
  return 0;
}
