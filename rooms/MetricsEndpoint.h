#pragma once
// The node's "/metrics" over HTTP on a worker of its own: one thread, a bound
// on the connections it holds at once (the oldest goes for a new one), and a
// deadline for each request's whole exchange, so that clients that send half
// a request, or read the answer slowly, hold nothing for long and can never
// reach the service loop. It answers GET /metrics with the text last
// published, anything else with 404 (405 for other methods, 400 or 431 for a
// request it cannot read), and closes each connection after its answer.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "common/Result.h"
#include "rooms/Log.h"

namespace rooms {

struct MetricsEndpointConfig {
  std::string host = "127.0.0.1";
  uint16_t port = 0;  // 0: any free port
  size_t maxConnections = 16;
  double requestSeconds = 2;  // from accept to the last byte of the answer
  size_t maxRequestBytes = 8 * 1024;
  LogFn log;
};

class MetricsEndpoint {
 public:
  explicit MetricsEndpoint(MetricsEndpointConfig config);
  ~MetricsEndpoint();
  MetricsEndpoint(const MetricsEndpoint&) = delete;
  MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

  // Binds and starts the worker; fails with the reason.
  doz::Result<void> Start();
  void Stop();
  uint16_t Port() const { return _port; }
  // The body of the next answers (Prometheus text), from any thread.
  void Publish(std::string text);

 private:
  void Run();
  MetricsEndpointConfig _config;
  int _listen = -1;
  int _wake = -1;  // an eventfd: Stop() ends the worker's wait
  uint16_t _port = 0;
  std::thread _worker;
  std::mutex _mutex;
  std::string _body;
};

}  // namespace rooms
