// The reference the room node is measured against: a plain UDP relay on
// loopback with no sessions, no reliability and no checks. recvmmsg takes in
// what waits (up to 64 datagrams a call), each call is appended to a datagram
// for each of the five others of its room, and one sendmmsg sends the pass:
// one datagram per receiver per pass, as the node aims to. Its deliveries per CPU-second of
// the relay's thread are the limit of one core here; the node's
// (`dozivaduv-roomload` against `dozivaduv-roomd`, server CPU) is quoted as a
// share of it. The load comes from threads of its own, on other cores.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kRooms = 8, kPlayers = 6, kBatch = 64, kCallBytes = 24;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A UDP socket on 127.0.0.1 at a free port; -1 when none can be made.
int Bound(sockaddr_in& address, int bufferBytes) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return -1;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
  address = sockaddr_in{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &n) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void Relay_PlainUdpReferenceRoomOf6(benchmark::State& state) {
  sockaddr_in relayAddress{};
  int relay = Bound(relayAddress, 8 * 1024 * 1024);
  std::vector<int> clients(kRooms * kPlayers, -1);
  std::vector<sockaddr_in> addresses(clients.size());
  std::unordered_map<uint16_t, int> seatOf;  // client port -> its index
  bool ok = relay >= 0;
  for (size_t i = 0; ok && i < clients.size(); ++i) {
    clients[i] = Bound(addresses[i], 1024 * 1024);
    ok = clients[i] >= 0;
    if (ok) seatOf[addresses[i].sin_port] = static_cast<int>(i);
  }
  if (!ok) {
    state.SkipWithError("cannot bind UDP sockets on 127.0.0.1");
    for (int fd : clients)
      if (fd >= 0) close(fd);
    if (relay >= 0) close(relay);
    return;
  }
  // The relay waits at most this long for a datagram, so that it notices the end.
  timeval wait{0, 100 * 1000};
  setsockopt(relay, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

  std::atomic<bool> running{true};
  std::atomic<uint64_t> received{0};
  // Every client calls its room as fast as the socket takes it.
  std::thread sender([&] {
    char call[kCallBytes] = {};
    while (running)
      for (int fd : clients)
        sendto(fd, call, sizeof call, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&relayAddress), sizeof relayAddress);
  });
  std::thread drainer([&] {
    std::vector<pollfd> fds;
    for (int fd : clients) fds.push_back({fd, POLLIN, 0});
    char sink[256];
    while (running) {
      if (poll(fds.data(), fds.size(), 50) <= 0) continue;
      for (const pollfd& p : fds)
        if (p.revents & POLLIN)
          while (recv(p.fd, sink, sizeof sink, MSG_DONTWAIT) > 0) received.fetch_add(1, std::memory_order_relaxed);
    }
  });

  std::vector<char> in(static_cast<size_t>(kBatch) * 256);
  std::vector<iovec> inVec(kBatch);
  std::vector<mmsghdr> inMsgs(kBatch);
  std::vector<sockaddr_in> from(kBatch);
  // One datagram a receiver a pass: its calls, each behind a two-byte length.
  constexpr size_t kDatagramBytes = 1400;
  std::vector<std::vector<char>> pending(clients.size());
  for (auto& p : pending) p.reserve(kDatagramBytes);
  std::vector<int> touched;
  std::vector<mmsghdr> outMsgs(clients.size());
  std::vector<iovec> outVec(clients.size());
  uint64_t deliveries = 0, passes = 0, datagrams = 0;
  for (auto _ : state) {
    const double cpu0 = ThreadCpuSeconds();
    for (int i = 0; i < kBatch; ++i) {
      inVec[i] = {in.data() + static_cast<size_t>(i) * 256, 256};
      inMsgs[i] = {};
      inMsgs[i].msg_hdr.msg_iov = &inVec[i];
      inMsgs[i].msg_hdr.msg_iovlen = 1;
      inMsgs[i].msg_hdr.msg_name = &from[i];
      inMsgs[i].msg_hdr.msg_namelen = sizeof from[i];
    }
    int n = recvmmsg(relay, inMsgs.data(), kBatch, MSG_WAITFORONE, nullptr);
    for (int i = 0; i < n; ++i) {
      auto seat = seatOf.find(from[i].sin_port);
      if (seat == seatOf.end()) continue;
      const int room = seat->second / kPlayers;
      const uint16_t length = static_cast<uint16_t>(inMsgs[i].msg_len);
      for (int p = 0; p < kPlayers; ++p) {
        const int to = room * kPlayers + p;
        if (to == seat->second) continue;
        std::vector<char>& d = pending[static_cast<size_t>(to)];
        if (d.empty()) touched.push_back(to);
        if (d.size() + 2 + length > kDatagramBytes) continue;  // a full datagram: the rest waits for no one here
        d.push_back(static_cast<char>(length & 0xFF));
        d.push_back(static_cast<char>(length >> 8));
        d.insert(d.end(), static_cast<char*>(inVec[i].iov_base), static_cast<char*>(inVec[i].iov_base) + length);
        ++deliveries;
      }
    }
    size_t out = 0;
    for (int to : touched) {
      std::vector<char>& d = pending[static_cast<size_t>(to)];
      outVec[out] = {d.data(), d.size()};
      outMsgs[out] = {};
      outMsgs[out].msg_hdr.msg_iov = &outVec[out];
      outMsgs[out].msg_hdr.msg_iovlen = 1;
      outMsgs[out].msg_hdr.msg_name = &addresses[static_cast<size_t>(to)];
      outMsgs[out].msg_hdr.msg_namelen = sizeof(sockaddr_in);
      ++out;
    }
    for (size_t at = 0; at < out;) {
      int sent = sendmmsg(relay, outMsgs.data() + at, static_cast<unsigned>(out - at), 0);
      if (sent <= 0) break;
      at += static_cast<size_t>(sent);
      datagrams += static_cast<uint64_t>(sent);
    }
    for (int to : touched) pending[static_cast<size_t>(to)].clear();
    touched.clear();
    ++passes;
    state.SetIterationTime(ThreadCpuSeconds() - cpu0);
  }
  running = false;
  sender.join();
  drainer.join();
  // Rates per CPU-second of the relay's thread (the manual time).
  state.counters["deliveries"] = benchmark::Counter(static_cast<double>(deliveries), benchmark::Counter::kIsRate);
  state.counters["per_pass"] = static_cast<double>(deliveries) / static_cast<double>(std::max<uint64_t>(1, passes));
  state.counters["per_datagram"] =
      static_cast<double>(deliveries) / static_cast<double>(std::max<uint64_t>(1, datagrams));
  // What reached the receivers' sockets (their drainer may trail the relay at the end).
  state.counters["datagrams_received"] =
      datagrams ? static_cast<double>(received.load()) / static_cast<double>(datagrams) : 0;
  for (int fd : clients) close(fd);
  close(relay);
}
BENCHMARK(Relay_PlainUdpReferenceRoomOf6)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

}  // namespace
