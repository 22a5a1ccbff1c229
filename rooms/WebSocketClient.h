#pragma once
// A native client's WebSocket connection to a node's listener, as a browser
// makes one (the same framing, rooms/WebSocketFrame.h): for tests and tools
// that meet browser players in a room. Everything happens in Poll() and
// Flush(), on the caller's thread.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "rooms/Limits.h"
#include "rooms/Transport.h"

struct lws;
struct lws_context;

namespace rooms {

class WebSocketClientTransport : public ClientTransport {
 public:
  WebSocketClientTransport(std::string host, uint16_t port, uint32_t timeoutMs = 10000, Limits limits = {});
  ~WebSocketClientTransport() override;
  bool Connect() override;
  void Send(const Bytes& bytes, Channel channel) override;
  void Poll(TransportEvents& events) override;
  void Flush() override;
  void Disconnect() override;

  int Handle(lws* wsi, int reason, void* in, size_t len);

 private:
  struct Inbound {
    enum Kind { Open, Data, Closed } kind;
    Channel channel = Channel::Reliable;
    Bytes bytes;
    DisconnectCause cause = DisconnectCause::None;
  };
  void Finish(DisconnectCause cause);

  std::string _host;
  uint16_t _port;
  uint32_t _timeoutMs;
  Limits _limits;
  lws_context* _context = nullptr;
  lws* _wsi = nullptr;
  bool _open = false, _closed = false, _closing = false;
  double _started = 0;
  std::deque<Bytes> _outbox;  // framed, with libwebsockets' headroom
  std::deque<Inbound> _inbox;
  Bytes _rx;
};

}  // namespace rooms
