/*
 * Collects a node's counters into a plain value, folds the values of several shards into one, and
 * prints the result as Prometheus text. TakeSnapshot reads the live server, its core and, where
 * there is one, the lobby directory; MergeSnapshots and PrometheusText work on the copies and
 * touch no server. No state is kept between calls. A counter added to the statistics has to be
 * handled in both MergeSnapshots and PrometheusText, or it goes missing from the merged figures or
 * from the text.
 */
#include "rooms/Metrics.h"

#include <fmt/format.h>

#include <algorithm>

namespace rooms {

MetricsSnapshot TakeSnapshot(const EnetServer& server, const Directory* directory) {
  MetricsSnapshot s;
  const ServerCore& core = server.Core();
  s.rooms = core.RoomCount();
  s.connections = core.ConnectionCount();
  s.core = core.Stats();
  s.net = server.Stats();
  s.latency = server.Latency();
  // Without a directory `clustered` stays false, and PrometheusText then leaves out the whole
  // directory block instead of printing zeros that would read as a directory that is down.
  if (directory) {
    s.clustered = true;
    s.directory = directory->Stats();
  }
  return s;
}

// Folds field by field, so a field not named here keeps its default in the result. Gauges such as
// rooms and counters such as messagesIn are both added: shards with 3 and 4 rooms give 7.
MetricsSnapshot MergeSnapshots(const std::vector<MetricsSnapshot>& shards) {
  MetricsSnapshot s;
  // Everything below reads shards.front(), which an empty vector does not have; the caller gets a
  // default snapshot.
  if (shards.empty()) return s;
  // The start value for the minimum taken in the loop: 1 means everything is admitted, so shards
  // at 1 and 0.6 give 0.6. A start of 0 would win over any shard's figure.
  s.net.admission = 1;
  // The directory part starts as the first shard's copy, and the loop then adds the other shards
  // to it.
  s.clustered = shards.front().clustered;
  s.directory = shards.front().directory;
  for (const MetricsSnapshot& x : shards) {
    s.rooms += x.rooms;
    s.connections += x.connections;
    ServerStats& c = s.core;
    const ServerStats& y = x.core;
    c.messagesIn += y.messagesIn;
    c.bytesIn += y.bytesIn;
    c.deliveries += y.deliveries;
    c.bytesOut += y.bytesOut;
    // One slot per DropCause, with Count as the number of causes, so a cause added before Count is
    // summed without a change here.
    for (size_t i = 0; i < static_cast<size_t>(DropCause::Count); ++i) c.dropped[i] += y.dropped[i];
    c.busyNotices += y.busyNotices;
    c.players += y.players;
    c.redirectsCreate += y.redirectsCreate;
    c.redirectsJoin += y.redirectsJoin;
    c.redirectsRandom += y.redirectsRandom;
    c.ticketsTaken += y.ticketsTaken;
    c.ticketsRefused += y.ticketsRefused;
    c.namesTaken += y.namesTaken;
    c.refusedFull += y.refusedFull;
    EnetServerStats& n = s.net;
    const EnetServerStats& m = x.net;
    n.packetsOut += m.packetsOut;
    n.packetsIn += m.packetsIn;
    n.statesShed += m.statesShed;
    n.peersOverflowed += m.peersOverflowed;
    n.enetQueuedBytes += m.enetQueuedBytes;
    n.passes += m.passes;
    n.readCalls += m.readCalls;
    n.sendCalls += m.sendCalls;
    n.sendsDropped += m.sendsDropped;
    n.oversized += m.oversized;
    n.datagramsIn += m.datagramsIn;
    n.datagramsOut += m.datagramsOut;
    n.acksHeld += m.acksHeld;
    n.queuedBytes += m.queuedBytes;
    // A share cannot be added: shards at 0.9 and 0.2 would give 1.1. The highest is kept, so one
    // saturated shard stays visible beside idle ones.
    n.busyFraction = std::max(n.busyFraction, m.busyFraction);
    n.admission = std::min(n.admission, m.admission);
    n.inputBacklog += m.inputBacklog;
    n.inputBuffer += m.inputBuffer;
    // A waiting time, so the worst shard counts and not the sum, while the backlog and buffer
    // bytes above are amounts and do add up.
    n.inputWaitMs = std::max(n.inputWaitMs, m.inputWaitMs);
    // Runs to kBuckets inclusive: the array has one slot more than there are bounds. Adding slot
    // by slot works because the slots hold separate counts, which are made cumulative only in
    // PrometheusText.
    for (size_t i = 0; i <= RelayLatency::kBuckets; ++i) s.latency.counts[i] += x.latency.counts[i];
    s.latency.count += x.latency.count;
    s.latency.sumMs += x.latency.sumMs;
    DirectoryStats& d = s.directory;
    // The first shard is told apart by its address, as its figures are already in `d`. With
    // failures of 2 and 3 the sum is 5; without this test the first would count twice and give 7.
    if (&x != &shards.front()) {
      // Up only while all shards reach the directory; one that has lost it turns the merged figure
      // to 0.
      d.connected = d.connected && x.directory.connected;
      d.connects += x.directory.connects;
      d.failures += x.directory.failures;
      d.skipped += x.directory.skipped;
      d.conflicts += x.directory.conflicts;
    }
  }
  return s;
}

namespace {
// Writes one metric with a single sample and no labels. The name is given once and used in the
// HELP, TYPE and sample lines, so the three cannot disagree. The value is an unsigned integer and
// is printed in full; a bool passed here becomes 0 or 1.
void Metric(std::string& out, const char* name, const char* type, const char* help, uint64_t value) {
  out += fmt::format("# HELP {0} {1}\n# TYPE {0} {2}\n{0} {3}\n", name, help, type, value);
}
// For fractions and times, printed with three decimals: 0.25 becomes 0.250. Byte counts and totals
// go through Metric, which does not round.
void Gauge(std::string& out, const char* name, const char* help, double value) {
  out += fmt::format("# HELP {0} {1}\n# TYPE {0} gauge\n{0} {2:.3f}\n", name, help, value);
}
}  // namespace

// Builds the whole page in one string. Names and label values are what scrapers and dashboards
// select by, so renaming one breaks its users even though the page stays valid.
std::string PrometheusText(const MetricsSnapshot& s) {
  std::string out;
  Metric(out, "dozivaduv_rooms", "gauge", "Rooms open on this node.", s.rooms);
  Metric(out, "dozivaduv_players", "gauge", "Players in rooms on this node.", s.core.players);
  Metric(out, "dozivaduv_connections", "gauge", "Client connections.", s.connections);
  Metric(out, "dozivaduv_connections_refused_full_total", "counter",
         "Connections refused because the node held its bound of connections (--max-peers).", s.core.refusedFull);
  Metric(out, "dozivaduv_messages_in_total", "counter", "Messages received from clients.", s.core.messagesIn);
  Metric(out, "dozivaduv_bytes_in_total", "counter", "Bytes of the messages received from clients.", s.core.bytesIn);
  Metric(out, "dozivaduv_messages_out_total", "counter", "Messages relayed, one per receiver.", s.core.deliveries);
  Metric(out, "dozivaduv_bytes_out_total", "counter", "Bytes of the messages relayed, per receiver.", s.core.bytesOut);
  Metric(out, "dozivaduv_packets_in_total", "counter", "Transport packets received.", s.net.packetsIn);
  Metric(out, "dozivaduv_packets_out_total", "counter", "Transport packets sent (a frame carries many messages).",
         s.net.packetsOut);
  Metric(out, "dozivaduv_datagrams_in_total", "counter", "UDP datagrams read.", s.net.datagramsIn);
  Metric(out, "dozivaduv_datagrams_out_total", "counter", "UDP datagrams sent, resends and acknowledgements included.",
         s.net.datagramsOut);
  Metric(out, "dozivaduv_socket_read_calls_total", "counter", "System calls that read datagrams (recvmmsg).",
         s.net.readCalls);
  Metric(out, "dozivaduv_socket_send_calls_total", "counter", "System calls that sent datagrams (sendmmsg).",
         s.net.sendCalls);
  Metric(out, "dozivaduv_datagrams_send_dropped_total", "counter",
         "Datagrams the system refused to send (a full send buffer).", s.net.sendsDropped);
  Metric(out, "dozivaduv_datagrams_oversized_total", "counter",
         "Datagrams received over the transport's largest, dropped unread.", s.net.oversized);
  Metric(out, "dozivaduv_passes_total", "counter", "Service passes, each ending with one flush.", s.net.passes);
  Gauge(out, "dozivaduv_busy_fraction", "Share of the recent time the service loop spent working.", s.net.busyFraction);
  Gauge(out, "dozivaduv_admission", "Share of the players' calls and states the node takes in now (1: all).",
        s.net.admission);
  Metric(out, "dozivaduv_input_backlog_bytes", "gauge", "Bytes waiting unread in the node's socket.",
         s.net.inputBacklog);
  // Prometheus names carry base units, so the milliseconds of the statistics are divided down to
  // the seconds in the name: 12 ms prints as 0.012.
  Gauge(out, "dozivaduv_input_wait_seconds", "How long the oldest datagram of the last read waited in the socket.",
        s.net.inputWaitMs / 1000.0);
  Metric(out, "dozivaduv_input_buffer_bytes", "gauge", "The node's socket receive buffer.", s.net.inputBuffer);
  Metric(out, "dozivaduv_acks_held_total", "counter",
         "Times a client's acknowledgements waited to leave with the pass's data.", s.net.acksHeld);
  Metric(out, "dozivaduv_queued_bytes", "gauge", "Bytes waiting past the clients' windows.", s.net.queuedBytes);
  Metric(out, "dozivaduv_enet_queued_bytes", "gauge",
         "Bytes handed to ENet and not yet on the wire, at the last flush.", s.net.enetQueuedBytes);
  Metric(out, "dozivaduv_busy_notices_total", "counter", "Senders told that their receivers are backed up.",
         s.core.busyNotices);
  // A family with labels has one HELP and one TYPE line above all its samples, so the header is
  // written by hand here; calling Metric for each cause would repeat it.
  out +=
      "# HELP dozivaduv_dropped_total Messages not relayed, by cause.\n"
      "# TYPE dozivaduv_dropped_total counter\n";
  // The doubled braces are fmt's escape for literal ones. Causes with a count of zero are printed
  // too, so a series exists before its first drop.
  for (size_t i = 0; i < static_cast<size_t>(DropCause::Count); ++i)
    out += fmt::format("dozivaduv_dropped_total{{cause=\"{}\"}} {}\n", DropCauseName(static_cast<DropCause>(i)),
                       s.core.dropped[i]);
  // Counted by the transport and not among the core's DropCause values, yet printed in the same
  // family, so a sum over `cause` includes it. It must stay next to the loop, as the samples of a
  // family belong together.
  out += fmt::format("dozivaduv_dropped_total{{cause=\"state_shed\"}} {}\n", s.net.statesShed);
  Metric(out, "dozivaduv_clients_overflowed_total", "counter",
         "Clients disconnected because they did not take their reliable traffic.", s.net.peersOverflowed);
  out +=
      "# HELP dozivaduv_redirects_total Clients sent to the node of their room, by the operation they asked for.\n"
      "# TYPE dozivaduv_redirects_total counter\n";
  out += fmt::format("dozivaduv_redirects_total{{operation=\"create\"}} {}\n", s.core.redirectsCreate);
  out += fmt::format("dozivaduv_redirects_total{{operation=\"join\"}} {}\n", s.core.redirectsJoin);
  out += fmt::format("dozivaduv_redirects_total{{operation=\"random\"}} {}\n", s.core.redirectsRandom);
  Metric(out, "dozivaduv_tickets_taken_total", "counter", "Redirect tickets taken by this node.", s.core.ticketsTaken);
  Metric(out, "dozivaduv_tickets_refused_total", "counter",
         "Redirect tickets refused (forged, expired, reused, or for another client, room or node).",
         s.core.ticketsRefused);
  Metric(out, "dozivaduv_names_taken_total", "counter", "Creates refused because another node holds the name.",
         s.core.namesTaken);
  // Depends on the snapshot's flag and not on the figures, so a node whose directory is down still
  // prints the block, with the up gauge at 0.
  if (s.clustered) {
    const DirectoryStats& d = s.directory;
    Metric(out, "dozivaduv_redis_up", "gauge", "1 while the lobby directory in Redis is reachable.", d.connected);
    Metric(out, "dozivaduv_redis_connects_total", "counter", "Times the lobby directory was reached.", d.connects);
    Metric(out, "dozivaduv_redis_failures_total", "counter", "Failed connections or commands to the lobby directory.",
           d.failures);
    Metric(out, "dozivaduv_directory_skipped_total", "counter", "Directory records skipped as malformed or foreign.",
           d.skipped);
    Metric(out, "dozivaduv_directory_conflicts_total", "counter",
           "Own rooms whose name another node took while the directory was away.", d.conflicts);
    Metric(out, "dozivaduv_directory_nodes", "gauge", "Other live nodes that answer at their address.", d.otherNodes);
    Metric(out, "dozivaduv_directory_unreachable_nodes", "gauge", "Other nodes that do not answer at their address.",
           d.unreachableNodes);
    Metric(out, "dozivaduv_directory_rooms", "gauge", "Visible rooms on the other nodes.", d.otherRooms);
  }
  out +=
      "# HELP dozivaduv_relay_latency_seconds From the pass that received a message to its hand-over to the "
      "network.\n"
      "# TYPE dozivaduv_relay_latency_seconds histogram\n";
  // Histogram buckets in this format are cumulative: each counts all observations up to its bound.
  // Separate counts of 3, 2 and 4 are printed as 3, 5 and 9.
  uint64_t cumulative = 0;
  for (size_t i = 0; i < RelayLatency::kBuckets; ++i) {
    cumulative += s.latency.counts[i];
    out += fmt::format("dozivaduv_relay_latency_seconds_bucket{{le=\"{}\"}} {}\n", RelayLatency::kBoundsMs[i] / 1000.0,
                       cumulative);
  }
  // The +Inf bucket has to equal the total, so it takes `count` directly; the loop above stops
  // before the last slot, which has no bound to print.
  out += fmt::format("dozivaduv_relay_latency_seconds_bucket{{le=\"+Inf\"}} {}\n", s.latency.count);
  // Kept in milliseconds like the bounds, and converted with the same factor, so that sum divided
  // by count gives a mean in the unit of the buckets.
  out += fmt::format("dozivaduv_relay_latency_seconds_sum {}\n", s.latency.sumMs / 1000.0);
  out += fmt::format("dozivaduv_relay_latency_seconds_count {}\n", s.latency.count);
  return out;
}

}  // namespace rooms
