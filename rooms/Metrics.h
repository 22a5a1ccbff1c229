#pragma once
// The room service's counters as Prometheus text (the format of a
// "/metrics" endpoint), from one snapshot taken on the server's thread.
#include <cstddef>
#include <string>
#include <vector>

#include "rooms/Directory.h"
#include "rooms/EnetTransport.h"
#include "rooms/ServerCore.h"

namespace rooms {

struct MetricsSnapshot {
  size_t rooms = 0;
  size_t connections = 0;
  ServerStats core;
  EnetServerStats net;
  RelayLatency latency;
  bool clustered = false;  // the node shares a lobby directory
  DirectoryStats directory;
};

MetricsSnapshot TakeSnapshot(const EnetServer& server, const Directory* directory = nullptr);
// The node's figures over its shards (`--threads`): counts and counters
// summed, the admission the lowest, the busy share the highest of any shard,
// the directory's other nodes and rooms as the first shard sees them.
MetricsSnapshot MergeSnapshots(const std::vector<MetricsSnapshot>& shards);
std::string PrometheusText(const MetricsSnapshot& s);

}  // namespace rooms
