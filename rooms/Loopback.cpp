#include "rooms/Loopback.h"

#include <algorithm>
#include <vector>

namespace rooms {

struct LoopbackNetwork::Link {
  struct Event {
    enum Type { Connected, Data, Disconnected } type;
    SharedBytes bytes;
    Channel channel = Channel::Reliable;
    DisconnectCause cause = DisconnectCause::None;
  };
  std::deque<Event> toClient;
  // What this client sent since the last pump (only with the owner's pump).
  std::deque<LoopbackNetwork::Inbound> toServer;
  ConnId conn = 0;
  bool open = false;
  std::shared_ptr<LoopbackNetwork::Cord> cord;
};

// One client transport's line to the network, kept over its reconnections: a cut one stays down until restored.
struct LoopbackNetwork::Cord {
  bool down = false;
};

// Whether the network a transport was made by still stands: a client may
// outlive the network it connected through (its owner tears them down in any
// order), and then must not reach into it.
struct LoopbackNetwork::Alive {
  bool value = true;
};

class LoopbackTransport : public ClientTransport {
 public:
  LoopbackTransport(LoopbackNetwork& net, std::shared_ptr<const LoopbackNetwork::Alive> alive, std::string address)
      : _net(net), _alive(std::move(alive)), _address(std::move(address)) {}
  ~LoopbackTransport() override {
    // A vanished client: the server sees the connection close without a goodbye.
    if (_link && _link->open && _alive->value)
      _net.Post(*_link, {LoopbackNetwork::Inbound::Disconnect, _link->conn, {}, Channel::Reliable});
    if (_link) _link->open = false;
  }
  bool Connect() override {
    if (_link && _link->open) return false;
    if (!_alive->value || _cord->down) {
      _link = std::make_shared<LoopbackNetwork::Link>();
      _link->toClient.push_back(
          {LoopbackNetwork::Link::Event::Disconnected, nullptr, Channel::Reliable, DisconnectCause::ConnectFailed});
      return true;
    }
    _link = std::make_shared<LoopbackNetwork::Link>();
    _link->open = true;
    _link->cord = _cord;
    _link->conn = _net.Open(_link, _address);
    return true;
  }
  void Send(const Bytes& bytes, Channel channel) override {
    if (_link && _link->open && _alive->value)
      _net.Post(*_link, {LoopbackNetwork::Inbound::Data, _link->conn, bytes, channel});
  }
  void Poll(TransportEvents& events) override {
    if (_alive->value && !_net.OwnerPumps()) _net.Pump();
    if (!_link) return;
    auto link = _link;  // a handler may reconnect
    while (!link->toClient.empty()) {
      auto e = std::move(link->toClient.front());
      link->toClient.pop_front();
      switch (e.type) {
        case LoopbackNetwork::Link::Event::Connected: events.OnTransportConnected(); break;
        case LoopbackNetwork::Link::Event::Data: events.OnTransportMessage(*e.bytes, e.channel); break;
        case LoopbackNetwork::Link::Event::Disconnected: events.OnTransportDisconnected(e.cause); break;
      }
    }
  }
  void Flush() override {}
  void Disconnect() override {
    if (!_link || !_link->open) return;
    _link->open = false;
    if (_alive->value) _net.Post(*_link, {LoopbackNetwork::Inbound::Disconnect, _link->conn, {}, Channel::Reliable});
    _link->toClient.clear();
    _link->toClient.push_back(
        {LoopbackNetwork::Link::Event::Disconnected, nullptr, Channel::Reliable, DisconnectCause::ClientDisconnect});
  }

 private:
  LoopbackNetwork& _net;
  std::shared_ptr<const LoopbackNetwork::Alive> _alive;
  std::string _address;
  std::shared_ptr<LoopbackNetwork::Link> _link;
  std::shared_ptr<LoopbackNetwork::Cord> _cord = std::make_shared<LoopbackNetwork::Cord>();
};

LoopbackNetwork::LoopbackNetwork(ServerConfig config)
    : _server(std::move(config), *this), _alive(std::make_shared<Alive>()) {}

LoopbackNetwork::~LoopbackNetwork() {
  // The clients still connected lose their server, as over a network.
  _alive->value = false;
  for (auto& [conn, link] : _links)
    if (link->open) {
      link->open = false;
      link->toClient.push_back(
          {Link::Event::Disconnected, nullptr, Channel::Reliable, DisconnectCause::ServerDisconnect});
    }
}

std::unique_ptr<ClientTransport> LoopbackNetwork::CreateTransport(std::string address) {
  return std::make_unique<LoopbackTransport>(*this, _alive, std::move(address));
}

// Uses the shared queue even when the owner pumps. Pump empties that queue before the links' own,
// so the core hears of a connection before its first data.
ConnId LoopbackNetwork::Open(std::shared_ptr<Link> link, std::string address) {
  std::lock_guard lock(_mutex);
  ConnId id = _nextConn++;
  _links[id] = std::move(link);
  _toServer.push_back({Inbound::Connect, id, {}, Channel::Reliable, std::move(address)});
  return id;
}

void LoopbackNetwork::Post(Link& link, Inbound in) {
  // No lock is needed for the link's own queue: only its client's thread fills it, and the owner
  // empties it while no client runs.
  if (_ownerPumps)
    link.toServer.push_back(std::move(in));
  else
    PostShared(std::move(in));
}

void LoopbackNetwork::PostShared(Inbound in) {
  std::lock_guard lock(_mutex);
  _toServer.push_back(std::move(in));
}

// Input for a connection no longer in the map is dropped. That happens when both ends close: the
// first Disconnect erases the link, and the second finds nothing.
void LoopbackNetwork::Take(Inbound in) {
  auto it = _links.find(in.conn);
  if (it == _links.end()) return;
  switch (in.type) {
    case Inbound::Connect:
      // The link is up before the server speaks: a refusal arrives after the connect.
      it->second->toClient.push_back({Link::Event::Connected, nullptr, Channel::Reliable, DisconnectCause::None});
      _server.OnConnect(in.conn, in.address);
      break;
    case Inbound::Data: _server.OnReceive(in.conn, in.bytes, in.channel); break;
    case Inbound::Disconnect:
      _server.OnDisconnect(in.conn);
      _links.erase(in.conn);
      break;
  }
}

void LoopbackNetwork::Pump() {
  // A pump started from inside a pump returns at once; the outer one goes on with the queues.
  if (_pumping) return;
  _pumping = true;
  for (;;) {
    Inbound in;
    {
      // Held only while taking one entry. The core may call Close during Take, and Close locks
      // this same mutex, which is not recursive.
      std::lock_guard lock(_mutex);
      if (_toServer.empty()) break;
      in = std::move(_toServer.front());
      _toServer.pop_front();
    }
    Take(std::move(in));
  }
  if (_ownerPumps) {
    // Each client's queue in connection order: one order however the clients' threads ran.
    std::vector<std::pair<ConnId, std::shared_ptr<Link>>> links(_links.begin(), _links.end());
    // Sorts a copy, since Take erases from `_links` on a disconnect; the copied pointers also keep
    // each queue alive while it is drained.
    std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [conn, link] : links)
      while (!link->toServer.empty()) {
        Inbound in = std::move(link->toServer.front());
        link->toServer.pop_front();
        Take(std::move(in));
      }
  }
  _server.Tick();
  _pumping = false;
}

bool LoopbackNetwork::Cut(ConnId conn) {
  auto it = _links.find(conn);
  if (it == _links.end() || !it->second->open) return false;
  Link& link = *it->second;
  link.open = false;
  if (link.cord) {
    link.cord->down = true;
    _cut[conn] = link.cord;
  }
  // What was on its way either side is lost with the line.
  link.toClient.clear();
  link.toServer.clear();
  link.toClient.push_back({Link::Event::Disconnected, nullptr, Channel::Reliable, DisconnectCause::Timeout});
  PostShared({Inbound::Disconnect, conn, {}, Channel::Reliable});
  return true;
}

void LoopbackNetwork::Restore(ConnId conn) {
  auto it = _cut.find(conn);
  if (it == _cut.end()) return;
  if (auto cord = it->second.lock()) cord->down = false;
  _cut.erase(it);
}

void LoopbackNetwork::Send(ConnId conn, const SharedBytes& bytes, Channel channel) {
  auto it = _links.find(conn);
  if (it == _links.end() || !it->second->open) return;
  it->second->toClient.push_back({Link::Event::Data, bytes, channel, DisconnectCause::None});
}

void LoopbackNetwork::Close(ConnId conn) {
  auto it = _links.find(conn);
  if (it == _links.end()) return;
  // If the client closed first, it already has its own disconnect event and gets no second one.
  // The core is told of the disconnect either way.
  if (it->second->open) {
    it->second->open = false;
    it->second->toClient.push_back(
        {Link::Event::Disconnected, nullptr, Channel::Reliable, DisconnectCause::ServerDisconnect});
  }
  // The server's own close, during a pump: taken at the end of it (or the next one).
  PostShared({Inbound::Disconnect, conn, {}, Channel::Reliable});
}

}  // namespace rooms
