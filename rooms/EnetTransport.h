#pragma once
// ENet over UDP: channel 0 is reliable and ordered (operations, calls,
// creations, properties), channel 1 unreliable and sequenced (state streams).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/Result.h"
#include "rooms/ServerCore.h"
#include "rooms/Transport.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace rooms {

struct EnetServerConfig {
  std::string bind = "127.0.0.1";
  uint16_t port = 7777;  // 0: any free port
  size_t maxPeers = 4000;
  // A client that stops answering for this long is timed out and leaves its room.
  uint32_t peerTimeoutMs = 10000;
};

class EnetServer : public ServerOutput {
 public:
  EnetServer(EnetServerConfig config, ServerConfig core);
  ~EnetServer() override;
  EnetServer(const EnetServer&) = delete;
  EnetServer& operator=(const EnetServer&) = delete;

  // Fails with the reason when the address cannot be resolved or bound.
  doz::Result<void> Start();
  // Waits up to `timeoutMs` for traffic, then handles everything that arrived.
  void Service(uint32_t timeoutMs);
  uint16_t Port() const;
  ServerCore& Core() { return _core; }

  void Send(ConnId conn, const SharedBytes& bytes, Channel channel) override;
  void Close(ConnId conn) override;
  size_t Backlog(ConnId conn) const override;

 private:
  void HandleEvent(void* event);
  EnetServerConfig _config;
  ServerCore _core;
  ENetHost* _host = nullptr;
  std::unordered_map<ConnId, ENetPeer*> _peers;
  ConnId _nextConn = 1;
};

// A client's connection to HOST:PORT.
class EnetClientTransport : public ClientTransport {
 public:
  // `limits` bound what ENet itself takes in before the client core sees it.
  EnetClientTransport(std::string host, uint16_t port, uint32_t timeoutMs = 10000, Limits limits = {});
  // Without Disconnect() first, the server hears nothing: it times the client out.
  ~EnetClientTransport() override;
  bool Connect() override;
  void Send(const Bytes& bytes, Channel channel) override;
  void Poll(TransportEvents& events) override;
  void Flush() override;
  void Disconnect() override;

 private:
  std::string _hostName;
  uint16_t _port;
  uint32_t _timeoutMs;
  Limits _limits;
  ENetHost* _host = nullptr;
  ENetPeer* _peer = nullptr;
  bool _connected = false;
  bool _closing = false;
  bool _pendingDisconnect = false;
  uint32_t _lastHeard = 0;
};

// "HOST:PORT" -> parts; false when the text is not of that form.
bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port);

}  // namespace rooms
