#pragma once
// The in-process transport: one server core and any number of client
// transports in one thread. It queues like a network: what a client sends
// reaches the server when the network is pumped, and what the server sends
// reaches a client only in that client's own poll.
//
// By default every client's poll pumps the network first. With the owner's
// pump (SetOwnerPumps) only the owner pumps, between the clients' frames;
// what each client sends meanwhile waits in that client's own queue and the
// server takes the queues in connection order. So clients may run their
// frames on several threads at once (as long as none runs while the owner
// pumps), and the server sees one fixed order however the threads ran.
#include <deque>
#include <memory>
#include <mutex>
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
  // A transport may outlive the network: it is then disconnected (the
  // server gone) and touches the network no more. `address` is the source the
  // server sees (empty: not counted against the per-address bounds).
  std::unique_ptr<ClientTransport> CreateTransport(std::string address = {});
  // The server takes everything sent to it so far (and what that causes),
  // then makes one pass of its own (replays in pieces, held log lines).
  void Pump();
  // Only the owner pumps (see above). Set before any transport connects.
  void SetOwnerPumps(bool ownerPumps) { _ownerPumps = ownerPumps; }
  bool OwnerPumps() const { return _ownerPumps; }

  // A dead network for one client (tests): its connection `conn` ends with no
  // goodbye (the server sees it drop, the client a time-out) and what was on
  // its way is lost; the client's transport cannot connect again until
  // Restore(conn). False when there is no such open connection.
  bool Cut(ConnId conn);
  void Restore(ConnId conn);

  void Send(ConnId conn, const SharedBytes& bytes, Channel channel) override;
  void Close(ConnId conn) override;

  struct Link;
  struct Alive;
  struct Cord;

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
  // The cords of the links cut, by the connection that was cut.
  std::unordered_map<ConnId, std::weak_ptr<Cord>> _cut;
  // What a client sends, from its own thread: into its link's queue when the owner pumps.
  void Post(Link& link, Inbound in);
  void PostShared(Inbound in);
  void Take(Inbound in);

  ServerCore _server;
  // Connects (and, without the owner's pump, everything else) in the order posted.
  std::deque<Inbound> _toServer;
  std::unordered_map<ConnId, std::shared_ptr<Link>> _links;
  ConnId _nextConn = 1;
  bool _pumping = false;
  bool _ownerPumps = false;
  // Guards the shared queue, the links and the connection numbers while clients run on threads.
  std::mutex _mutex;
  // Shared with every transport it made, which checks it before using this network.
  std::shared_ptr<Alive> _alive;
};

}  // namespace rooms
