// dozivaduv-roomload: rooms of clients calling each other through one or
// several room service nodes; prints deliveries per second, the delivery
// ratio and the latency of a call from sender to receiver.
#include <fmt/format.h>

#include <CLI/CLI.hpp>

#include "apps/roomload/RoomLoad.h"

// Binds each option straight to a field of one config, whose initial values stand as the defaults
// that the help shows. Once parsing succeeds, a single call runs the whole load and hands back
// either figures or an error text. Both reports, JSON and plain text, read the same figures. The
// exit code tells only whether the run took place: it is 1 on an error and still 0 when the load
// fell behind or clients were disconnected.
int main(int argc, char** argv) {
  CLI::App cli{"dozivaduv-roomload: load for one or several room service nodes"};
  roomload::LoadConfig config;
  // Gathered apart from config.ports, so that an absent --port can be told from a given one and
  // the config's own list survives.
  std::vector<uint16_t> ports;
  bool json = false;
  cli.add_option("--host", config.host, "server host")->capture_default_str();
  // The check bounds each repeated value, which also keeps it within uint16_t.
  cli.add_option("--port", ports, "server port; repeat it for several nodes (rooms go to them in turn)")
      ->check(CLI::Range(1, 65535));
  cli.add_option("--rooms", config.rooms, "rooms")->capture_default_str()->check(CLI::PositiveNumber);
  // A lone client would have nobody else in its room to call, hence the minimum of two.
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
  cli.add_option("--frame-ms", config.frameMs,
                 "each client takes in, calls and flushes once per frame of this length (0: as often as it can)")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 100.0));
  cli.add_option("--server-pid", config.serverPids,
                 "a local server's process id, to report its CPU and memory; repeat it for several nodes")
      ->check(CLI::PositiveNumber);
  cli.add_option("--slot-ms", config.slotMs, "slot of the timeline (calls by the time they were sent)")
      ->capture_default_str()
      ->check(CLI::Range(10.0, 10000.0));
  cli.add_option("--late-ms", config.lateMs, "a delivery later than this is late in the timeline")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cli.add_option("--stall-ms", config.stallMs, "stop the local server (--server-pid) for this long once, with SIGSTOP")
      ->check(CLI::Range(1.0, 60000.0));
  cli.add_option("--stall-at", config.stallAt, "seconds into the measured time when the stall begins")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  bool timeline = false;
  cli.add_flag("--timeline", timeline, "print the calls of every slot: expected, delivered, late");
  cli.add_flag("--json", json, "print one JSON object");
  // The macro returns from main on bad input and on --help alike, so nothing below runs then. The
  // bound variables hold the user's values only after this line.
  CLI11_PARSE(cli, argc, argv);
  // Given ports replace the config's list and are not added to it.
  if (!ports.empty()) config.ports = ports;

  auto result = roomload::RunLoad(config);
  if (!result) {
    fmt::print(stderr, "roomload: {}\n", result.Error());
    return 1;
  }
  // Refers into result, which must outlive f and may be dereferenced only after the error check
  // above.
  const roomload::LoadFigures& f = *result;
  std::string slotsJson;
  // Slots (10, 9, 1) and (10, 10, 0) become "[10, 9, 1], [10, 10, 0]". With no slots the text
  // stays empty and the JSON array closes as [].
  for (const auto& slot : f.slots)
    slotsJson += fmt::format("{}[{}, {}, {}]", slotsJson.empty() ? "" : ", ", slot.expected, slot.delivered, slot.late);
  if (json) {
    // Arguments are matched to the keys by position alone, so a new key needs its value at the
    // same place. Ratios go out as fractions, and negative server figures, which the text report
    // leaves out, are printed as they are. The timeline is included even without --timeline.
    fmt::print(
        "{{\"clients\": {}, \"seconds\": {:.3f}, \"offered\": {}, \"sent\": {}, \"sent_ratio\": {:.6f}, "
        "\"kept_up\": {}, \"expected\": {}, \"delivered\": {}, \"deliveries_per_s\": {:.1f}, "
        "\"delivery_ratio\": {:.6f}, \"offered_ratio\": {:.6f}, \"p50_ms\": {:.3f}, \"p99_ms\": {:.3f}, "
        "\"p999_ms\": {:.3f}, \"max_ms\": {:.3f}, \"server_cpu\": {:.3f}, \"server_wait_s\": {:.3f}, "
        "\"load_wait_s\": {:.3f}, \"server_rss_before_kb\": {}, \"server_rss_kb\": {}, \"disconnected\": {}, "
        "\"slot_ms\": {}, \"timeline\": [{}]}}\n",
        f.clients, f.seconds, f.offered, f.sent, f.sentRatio, f.KeptUp() ? "true" : "false", f.expected, f.delivered,
        f.deliveriesPerSecond, f.deliveryRatio, f.offeredRatio, f.p50Ms, f.p99Ms, f.p999Ms, f.maxMs, f.serverCpu,
        f.serverWaitSeconds, f.loadWaitSeconds, f.serverRssBeforeKb, f.serverRssKb, f.disconnected, config.slotMs,
        slotsJson);
    // Goes to stderr, so that stdout holds just the one JSON object for a parser.
    if (!f.KeptUp())
      fmt::print(stderr, "roomload: the load could not keep up: it sent {:.1f}% of the offered calls\n",
                 100 * f.sentRatio);
  } else {
    fmt::print("{} clients in {} rooms, {} calls/s each of {} bytes, {} ms frames, {:.1f} s measured\n", f.clients,
               config.rooms, config.rate, config.bytes, config.frameMs, f.seconds);
    fmt::print("offered {} calls, sent {} ({:.2f}%)\n", f.offered, f.sent, 100 * f.sentRatio);
    // The two percentages have different bases: the offered load, then the deliveries expected
    // from calls really sent. A load that falls behind can lower the first while the second stays
    // high.
    fmt::print("deliveries/s {:.0f}  delivered {:.3f}% of the offered load ({:.3f}% of what was sent: {} of {})\n",
               f.deliveriesPerSecond, 100 * f.offeredRatio, 100 * f.deliveryRatio, f.delivered, f.expected);
    if (!f.KeptUp())
      fmt::print(
          "the load could not keep up: it sent {:.1f}% of the offered calls (its threads waited {:.2f} s for a core); "
          "its figures say more of this machine than of the node: give it more cores or --threads\n",
          100 * f.sentRatio, f.loadWaitSeconds);
    fmt::print("latency p50 {:.2f} ms  p99 {:.2f} ms  p999 {:.2f} ms  max {:.2f} ms\n", f.p50Ms, f.p99Ms, f.p999Ms,
               f.maxMs);
    // A negative value means there is no reading, while 0 is printed. The figure is a share of one
    // core, so 1.5 shows as 150.0%.
    if (f.serverCpu >= 0)
      fmt::print(
          "server CPU {:.1f}% of one core (its service loop waited {:.2f} s for a core; with shards, their mean)\n",
          100 * f.serverCpu, f.serverWaitSeconds);
    // Growth per client needs both readings. With 20480 KiB before, 61440 after and 100 clients it
    // prints 60.0 MiB, 20.0 MiB and 409.6 KiB. The max avoids dividing by zero clients.
    if (f.serverRssKb >= 0 && f.serverRssBeforeKb >= 0)
      fmt::print("server memory {:.1f} MiB ({:.1f} MiB before the clients), {:.1f} KiB per client\n",
                 f.serverRssKb / 1024.0, f.serverRssBeforeKb / 1024.0,
                 static_cast<double>(f.serverRssKb - f.serverRssBeforeKb) / std::max(1, f.clients));
    if (f.disconnected > 0) fmt::print("{} client(s) disconnected ({})\n", f.disconnected, f.disconnectCause);
    // Each row is labelled with its slot's start: index 3 at 250 ms prints 0.75 s.
    if (timeline)
      for (size_t i = 0; i < f.slots.size(); ++i)
        fmt::print("{:8.2f} s  expected {:8}  delivered {:8}  late {:8}\n",
                   static_cast<double>(i) * config.slotMs / 1000, f.slots[i].expected, f.slots[i].delivered,
                   f.slots[i].late);
  }
  return 0;
}
