#pragma once
// The in-process transport: one server core and any number of client
// transports in one thread. It queues like a network: what a client sends
// reaches the server when the network is pumped, and what the server sends
// reaches a client only in that client's own poll.
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "rooms/ServerCore.h"
#include "rooms/Transport.h"

namespace rooms {

class LoopbackNetwork : public ServerOutput {
 public:
  explicit LoopbackNetwork(ServerConfig config = {});
  ~LoopbackNetwork() override;

  ServerCore& Server() { return _server; }
  // The network must outlive its transports. `address` is the source the
  // server sees (empty: not counted against the per-address bounds).
  std::unique_ptr<ClientTransport> CreateTransport(std::string address = {});
  // The server takes everything sent to it so far (and what that causes),
  // then makes one pass of its own (replays in pieces, held log lines).
  void Pump();

  void Send(ConnId conn, const SharedBytes& bytes, Channel channel) override;
  void Close(ConnId conn) override;

  struct Link;

 private:
  friend class LoopbackTransport;
  struct Inbound {
    enum Type { Connect, Data, Disconnect } type;
    ConnId conn;
    Bytes bytes;
    Channel channel;
    std::string address;  // of a Connect
  };
  ConnId Open(std::shared_ptr<Link> link, std::string address);
  void Post(Inbound in) { _toServer.push_back(std::move(in)); }

  ServerCore _server;
  std::deque<Inbound> _toServer;
  std::unordered_map<ConnId, std::shared_ptr<Link>> _links;
  ConnId _nextConn = 1;
  bool _pumping = false;
};

}  // namespace rooms
