#pragma once
// A UDP relay a test controls: clients send to its port, it forwards to a
// server and back, one upstream socket per client address (so the server
// sees each client as its own peer). Blocking drops every datagram of the
// flows it names, both ways, as a cut network would; unblocking lets them
// through again. Flows are numbered in the order their first datagram came.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace doz::test {

class UdpRelay {
 public:
  // Relays 127.0.0.1:<Port()> to 127.0.0.1:serverPort.
  explicit UdpRelay(uint16_t serverPort) : _serverPort(serverPort) {
    _front = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Local(0);
    if (_front < 0 || bind(_front, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    socklen_t len = sizeof a;
    getsockname(_front, reinterpret_cast<sockaddr*>(&a), &len);
    _port = ntohs(a.sin_port);
    _thread = std::thread([this] { Run(); });
  }
  ~UdpRelay() {
    _stop = true;
    if (_thread.joinable()) _thread.join();
    if (_front >= 0) close(_front);
    for (auto& [key, flow] : _flows) close(flow.socket);
  }
  UdpRelay(const UdpRelay&) = delete;
  UdpRelay& operator=(const UdpRelay&) = delete;

  uint16_t Port() const { return _port; }
  bool Ok() const { return _port != 0; }
  // Flow numbers start at 0, in order of arrival; a new connection of the same client is a new flow.
  void Block(int flow) {
    std::lock_guard lock(_mutex);
    _blocked.insert(flow);
  }
  void Unblock(int flow) {
    std::lock_guard lock(_mutex);
    _blocked.erase(flow);
  }
  // Blocks every flow from now on, new ones too (the whole network gone), or none.
  void BlockAll(bool on) { _blockAll = on; }
  // One client's network gone: its flow and every flow that starts from now
  // on (its new connections) are blocked; the other flows go on. Unblock with Restore.
  void Isolate(int flow) {
    std::lock_guard lock(_mutex);
    _blocked.insert(flow);
    _blockNew = true;
  }
  void Restore() {
    std::lock_guard lock(_mutex);
    _blocked.clear();
    _blockNew = false;
  }
  int Flows() const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(_flows.size());
  }
  uint64_t Dropped() const { return _dropped; }

 private:
  struct Flow {
    int index = 0;
    int socket = -1;
    sockaddr_in client{};
  };
  static sockaddr_in Local(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  static uint64_t Key(const sockaddr_in& a) { return uint64_t(a.sin_addr.s_addr) << 16 | a.sin_port; }
  bool Passes(int index) {
    std::lock_guard lock(_mutex);
    return !_blockAll && !_blocked.count(index);
  }

  void Run() {
    std::vector<uint8_t> buf(65536);
    sockaddr_in server = Local(_serverPort);
    while (!_stop) {
      std::vector<pollfd> fds{{_front, POLLIN, 0}};
      std::vector<Flow*> order{nullptr};
      {
        std::lock_guard lock(_mutex);
        for (auto& [key, flow] : _flows) {
          fds.push_back({flow.socket, POLLIN, 0});
          order.push_back(&flow);
        }
      }
      if (poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(_front, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n > 0) {
          Flow* flow = nullptr;
          {
            std::lock_guard lock(_mutex);
            auto it = _flows.find(Key(from));
            if (it == _flows.end()) {
              Flow f;
              f.index = static_cast<int>(_flows.size());
              f.socket = socket(AF_INET, SOCK_DGRAM, 0);
              sockaddr_in any = Local(0);
              bind(f.socket, reinterpret_cast<sockaddr*>(&any), sizeof any);
              f.client = from;
              if (_blockNew) _blocked.insert(f.index);
              it = _flows.emplace(Key(from), f).first;
            }
            flow = &it->second;
          }
          if (Passes(flow->index))
            sendto(flow->socket, buf.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&server),
                   sizeof server);
          else
            ++_dropped;
        }
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        ssize_t n = recv(fds[i].fd, buf.data(), buf.size(), 0);
        if (n <= 0) continue;
        Flow& flow = *order[i];
        if (Passes(flow.index))
          sendto(_front, buf.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&flow.client),
                 sizeof flow.client);
        else
          ++_dropped;
      }
    }
  }

  uint16_t _serverPort;
  uint16_t _port = 0;
  int _front = -1;
  std::atomic<bool> _stop{false}, _blockAll{false};
  std::atomic<uint64_t> _dropped{0};
  mutable std::mutex _mutex;
  std::map<uint64_t, Flow> _flows;
  std::set<int> _blocked;
  bool _blockNew = false;
  std::thread _thread;
};

}  // namespace doz::test
