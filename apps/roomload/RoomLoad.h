#pragma once
// The load of dozivaduv-roomload: R rooms of P clients, each client calling
// the others of its room at a set rate through the client core, over ENet, on
// a few threads; what arrived and how late.
#include <cstdint>
#include <string>
#include <vector>

#include "common/Result.h"

namespace roomload {

struct LoadConfig {
  std::string host = "127.0.0.1";
  std::vector<uint16_t> ports = {7777};  // rooms go to the nodes in turn
  int rooms = 10;
  int players = 6;
  double rate = 30;     // calls per second per client
  size_t bytes = 16;    // payload bytes per call
  double seconds = 10;  // measured time, after a one-second warm-up
  int threads = 2;
  // Each client takes in, calls and flushes once per frame, as a game client
  // does once per drawn frame (0: on every turn of its thread's loop).
  double frameMs = 10;
  // When set, the servers' CPU over the measured time and their memory are
  // read from /proc (several for several nodes; the first is the one stalled).
  std::vector<int> serverPids;
  double slotMs = 250;  // the timeline's slot, by the time a call was sent
  double lateMs = 50;   // a delivery later than this counts as late in the timeline
  // When both are set with a server pid, the first server is stopped for stallMs, stallAt seconds into the measured
  // time.
  double stallAt = 0;
  double stallMs = 0;
};

// The calls sent in one slot of the measured time and what became of them.
struct LoadSlot {
  uint64_t expected = 0;
  uint64_t delivered = 0;
  uint64_t late = 0;
};

struct LoadFigures {
  int clients = 0;
  uint64_t offered = 0;    // calls the clients were to send in the measured time: clients x rate x seconds
  uint64_t sent = 0;       // calls sent in the measured time (fewer when the load's own cores fell behind)
  uint64_t expected = 0;   // sent x (players - 1)
  uint64_t delivered = 0;  // of those, arrived by the end of the drain
  double seconds = 0;
  double deliveriesPerSecond = 0;
  double deliveryRatio = 0;  // delivered of expected (what was sent)
  double offeredRatio = 0;   // delivered of offered x (players - 1): what the node did with the load it was given
  double sentRatio = 0;      // sent of offered
  // The load kept up when it sent at least this share of what it offered; else its figures say little of the node.
  static constexpr double kKeptUp = 0.98;
  bool KeptUp() const { return sentRatio >= kKeptUp; }
  // Seconds the machine kept the servers' service loops and the load's busiest thread waiting for a core in the
  // measured time (the kernel's run-queue wait); -1 when not known. A wall-clock bound is fair only net of these.
  double serverWaitSeconds = -1;
  double loadWaitSeconds = -1;
  double p50Ms = 0, p99Ms = 0, p999Ms = 0, maxMs = 0;
  double serverCpu = -1;  // fraction of one core, over all the servers; -1 when not measured
  // The servers' resident memory before the clients connected and at the end of the measured time (KiB, summed).
  long serverRssBeforeKb = -1, serverRssKb = -1;
  std::vector<LoadSlot> slots;
  int disconnected = 0;  // clients the server lost during the run
  std::string disconnectCause;
};

doz::Result<LoadFigures> RunLoad(const LoadConfig& config);

}  // namespace roomload
