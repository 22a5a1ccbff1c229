// What ENet's socket calls cost the node per datagram, one a system call
// (ENet's own, the argument 1) or through the node's batch (64 a call): a
// thread of its own feeds the socket from other cores; the node's side reads
// what waits through ENet's receive call and answers each datagram with one
// of the same size through ENet's send call, as a relay pass does. Rates are
// per CPU-second of the reading thread (the manual time).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

#include "rooms/EnetSocketBatch.h"

namespace {

constexpr size_t kDatagramBytes = 120;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int BoundUdp(sockaddr_in& address) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  int bufferBytes = 4 * 1024 * 1024;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
  address = sockaddr_in{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &n);
  return fd;
}

void Relay_EnetSocketCalls(benchmark::State& state) {
  const size_t batchSize = static_cast<size_t>(state.range(0));
  sockaddr_in nodeAddress{};
  int node = BoundUdp(nodeAddress);
  if (node < 0) {
    state.SkipWithError("no UDP socket");
    return;
  }
  std::atomic<bool> running{true};
  // Two feeders send in bursts of 32 and drain the answers sent back to them.
  auto feedFrom = [&] {
    sockaddr_in own{};
    int feed = BoundUdp(own);
    std::vector<uint8_t> payload(kDatagramBytes, 7);
    std::vector<mmsghdr> msgs(32);
    iovec iov{payload.data(), payload.size()};
    for (auto& m : msgs) {
      m = {};
      m.msg_hdr.msg_name = &nodeAddress;
      m.msg_hdr.msg_namelen = sizeof nodeAddress;
      m.msg_hdr.msg_iov = &iov;
      m.msg_hdr.msg_iovlen = 1;
    }
    uint8_t sink[2048];
    while (running.load(std::memory_order_relaxed)) {
      sendmmsg(feed, msgs.data(), static_cast<unsigned>(msgs.size()), 0);
      while (recv(feed, sink, sizeof sink, MSG_DONTWAIT) > 0) {
      }
    }
    close(feed);
  };
  std::thread feeders[2] = {std::thread(feedFrom), std::thread(feedFrom)};
  std::optional<rooms::EnetSocketBatch> batch;
  if (batchSize > 1) batch.emplace(node, batchSize);
  uint8_t buffer[ENET_PROTOCOL_MAXIMUM_MTU];
  ENetAddress from{};
  uint64_t datagrams = 0, calls = 0;
  for (auto _ : state) {
    // Timed from the moment traffic waits: the cost of what is read, not of waiting for it.
    pollfd readable{node, POLLIN, 0};
    poll(&readable, 1, 10);
    double cpu0 = ThreadCpuSeconds();
    std::optional<rooms::EnetSocketBatch::Scope> scope;
    if (batch) scope.emplace(*batch);
    // One pass: what waits now, each answered.
    for (int i = 0; i < 256; ++i) {
      ENetBuffer in{buffer, sizeof buffer};
      int n = enet_socket_receive(node, &from, &in, 1);
      ++calls;
      if (n <= 0) break;
      ENetBuffer out{buffer, static_cast<size_t>(n)};
      enet_socket_send(node, &from, &out, 1);
      ++calls;
      ++datagrams;
    }
    scope.reset();
    state.SetIterationTime(std::max(1e-9, ThreadCpuSeconds() - cpu0));
  }
  running = false;
  for (auto& f : feeders) f.join();
  state.counters["datagrams_in"] = benchmark::Counter(static_cast<double>(datagrams), benchmark::Counter::kIsRate);
  if (batch)
    state.counters["syscalls_per_datagram"] = static_cast<double>(batch->Stats().readCalls + batch->Stats().sendCalls) /
                                              static_cast<double>(std::max<uint64_t>(1, datagrams));
  else
    state.counters["syscalls_per_datagram"] =
        static_cast<double>(calls) / static_cast<double>(std::max<uint64_t>(1, datagrams));
  close(node);
}
BENCHMARK(Relay_EnetSocketCalls)->Arg(1)->Arg(64)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

}  // namespace
