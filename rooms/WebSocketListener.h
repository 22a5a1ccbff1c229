#pragma once
// The node's WebSocket listener, for browsers (which cannot speak UDP): the
// same protocol messages as over ENet (rooms/WebSocketFrame.h), handed to the
// same server core, so a room holds ENet and WebSocket players together and
// the core's bounds, rates, sender stamps and tickets hold for both.
//
// What waits for a peer goes out in batch frames, as much as its socket takes
// in one pass. A WebSocket is one ordered reliable stream. What waits for a peer that
// falls behind is bounded as over ENet: reliable messages past their bound
// mean the peer does not take its traffic (it is disconnected); unreliable
// states past theirs are skipped, the oldest first, rather than queued
// behind newer ones.
//
// Serviced from the node's loop, on its thread: Service() never waits.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Result.h"
#include "rooms/Log.h"
#include "rooms/ServerCore.h"
#include "rooms/Transport.h"

struct lws;
struct lws_context;
struct lws_retry_bo;

namespace rooms {

struct WebSocketListenerConfig {
  std::string bind = "127.0.0.1";
  uint16_t port = 0;  // 0: any free port
  // Connection ids from here on are this listener's (the ENet ones count from 1).
  ConnId firstConnId = 0x80000000u;
  size_t maxQueuedBytesPerPeer = 512 * 1024;
  size_t maxQueuedStateBytesPerPeer = 64 * 1024;
  // A peer silent this long is pinged, and closed when it stays silent as long again.
  uint32_t peerTimeoutMs = 10000;
  size_t maxConnections = 4000;
};

struct WebSocketListenerStats {
  uint64_t connections = 0;  // open now
  uint64_t messagesIn = 0, messagesOut = 0;
  uint64_t statesSkipped = 0;  // states a newer one replaced before the peer took them
  uint64_t peersOverflowed = 0;
  uint64_t malformed = 0;
};

class WebSocketListener : public ServerOutput {
 public:
  WebSocketListener(WebSocketListenerConfig config, ServerCore& core);
  ~WebSocketListener() override;
  WebSocketListener(const WebSocketListener&) = delete;
  WebSocketListener& operator=(const WebSocketListener&) = delete;

  // Fails with the reason when the address cannot be bound.
  doz::Result<void> Start();
  uint16_t Port() const { return _port; }
  // Takes in what arrived and writes what the peers can take; never waits.
  void Service();
  const WebSocketListenerStats& Stats() const { return _stats; }

  void Send(ConnId conn, const SharedBytes& bytes, Channel channel) override;
  void Close(ConnId conn) override;
  size_t Backlog(ConnId conn) const override;

  // libwebsockets' callback, through a plain function.
  int Handle(lws* wsi, int reason, void* session, void* in, size_t len);

 private:
  struct Waiting {
    SharedBytes bytes;
    Channel channel;
  };
  struct Peer {
    lws* wsi = nullptr;
    std::deque<Waiting> reliable, states;
    size_t reliableBytes = 0, stateBytes = 0;
    std::vector<uint8_t> rx;  // the message being received, fragment by fragment
    bool closing = false;     // close once what is queued has gone
  };
  void Log(LogLevel level, const std::string& text) const;
  void Overflow(ConnId conn, Peer& p);
  int Writeable(ConnId conn, Peer& p);

  WebSocketListenerConfig _config;
  ServerCore& _core;
  lws_context* _context = nullptr;
  struct RetryDeleter {
    void operator()(lws_retry_bo* policy) const;
  };
  std::unique_ptr<lws_retry_bo, RetryDeleter> _retry;
  uint16_t _port = 0;
  ConnId _next;
  bool _stopping = false;
  std::unordered_map<ConnId, Peer> _peers;
  std::vector<uint8_t> _out;    // one message with libwebsockets' headroom
  std::vector<uint8_t> _frame;  // a batch being put together
  WebSocketListenerStats _stats;
};

}  // namespace rooms
