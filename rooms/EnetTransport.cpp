#include "rooms/EnetTransport.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <fmt/format.h>
#include <linux/sock_diag.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

#include "rooms/Batch.h"
#include "rooms/EnetSocketBatch.h"

namespace rooms {

namespace {
constexpr size_t kChannels = 2;
// The connect request's data word: bit 0, the client reads batch frames.
constexpr enet_uint32 kConnectReadsBatches = 1;
constexpr uint32_t kClientMaxResendMs = 200;
// ENet reads at most 256 datagrams per service call: a pass that took in this
// many packets found the socket backed up.
constexpr uint64_t kBusyPassPackets = 256;
// What one enet_host_service call reads at most.
constexpr uint64_t kDatagramsPerCall = 256;
// A busy pass reads the socket this often while it gathers traffic: seldom
// enough that each read takes in many datagrams, often enough that the
// socket's buffer never fills.
constexpr double kReadGapMs = 1;

ENetPacket* MakePacket(const uint8_t* data, size_t size, Channel channel) {
  return enet_packet_create(data, size, channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
}

// ENet's own defaults let one peer make the host hold 32 MiB per packet and
// as much again in reassembly: a message over the protocol's bound is refused
// by ENet before it is ever put together, and a peer's partial data is capped.
void BoundHost(ENetHost* host, const Limits& limits, size_t waitingMessages) {
  host->maximumPacketSize = limits.maxMessageBytes;
  host->maximumWaitingData = limits.maxMessageBytes * waitingMessages;
}

// ENet doubles a reliable command's retransmission time-out on every loss
// without bound, so after a stall of either side the next resend of the
// oldest command (and all that waits behind it in order) may be seconds away.
// The resends stay at most `capMs` apart; a peer that stays silent is still
// dropped by the peer time-out, which does not depend on these.
void CapResendBackoff(ENetPeer* peer, uint32_t capMs) {
  uint32_t cap = std::max<uint32_t>(capMs, 3 * peer->roundTripTime);
  for (ENetListIterator i = enet_list_begin(&peer->sentReliableCommands);
       i != enet_list_end(&peer->sentReliableCommands); i = enet_list_next(i)) {
    auto* command = reinterpret_cast<ENetOutgoingCommand*>(i);
    if (command->roundTripTimeout > cap) command->roundTripTimeout = cap;
  }
  if (!enet_list_empty(&peer->sentReliableCommands)) {
    auto* front = reinterpret_cast<ENetOutgoingCommand*>(enet_list_front(&peer->sentReliableCommands));
    uint32_t due = front->sentTime + front->roundTripTimeout;
    if (peer->nextTimeout == 0 || static_cast<int32_t>(due - peer->nextTimeout) < 0) peer->nextTimeout = due;
  }
}

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string AddressText(const ENetAddress& address) {
  char text[64];
  if (enet_address_get_host_ip(&address, text, sizeof text) != 0) return fmt::format("{:08x}", address.host);
  return text;
}
}  // namespace

// ---------------------------------------------------------------- acknowledgements

// ENet acknowledges what it reads in the same call, before its caller has
// seen the data: every datagram in costs a datagram out that carries nothing
// but acknowledgements, and the reply follows in another. The hold takes the
// acknowledgements out of a peer's list as ENet reads on (its intercept runs
// before each datagram is handled, so the previous datagram's are queued by
// then) and puts them back before the caller's flush, which then sends them
// with the data. Only the last datagram of a read escapes, so reads are made
// seldom and large; or, where one read a frame is all there is (a client),
// MarkEnd puts a one-byte datagram of the host's own behind what waits, so
// that the last datagram has a successor too.
class AckHold {
 public:
  explicit AckHold(ENetHost* host) : _host(host), _held(host->peerCount) {
    for (Held& h : _held) enet_list_clear(&h.list);
    // Compression is off, so ENet never reads the compressor's context: it
    // carries the hold to the intercept.
    host->compressor.context = this;
    host->intercept = &AckHold::Intercept;
  }
  ~AckHold() {
    for (size_t i : _peers) Free(_held[i]);
    _host->intercept = nullptr;
    _host->compressor.context = nullptr;
  }
  AckHold(const AckHold&) = delete;
  AckHold& operator=(const AckHold&) = delete;

  // Back to their peers, ahead of anything queued since; a peer that was
  // reset meanwhile (another connection may hold its slot now) gets none.
  void Release() {
    for (size_t i : _peers) {
      Held& h = _held[i];
      ENetPeer* peer = &_host->peers[i];
      if (peer->connectID == h.connectID && Acknowledges(peer))
        enet_list_move(enet_list_begin(&peer->acknowledgements), enet_list_begin(&h.list),
                       enet_list_previous(enet_list_end(&h.list)));
      else
        Free(h);
      h.held = false;
    }
    _peers.clear();
    _last = nullptr;
    // A mark the system dropped (a full socket) must not stop the next.
    _markWaiting = false;
  }
  // Before a read: when the socket holds datagrams, one more from this host
  // to itself goes behind them, and the acknowledgements of the last of them
  // are held as well. Costs the host a datagram to itself, not its peer one.
  // One mark waits at a time: a read that stops short of it (ENet reads 256
  // datagrams a call) still has it ahead.
  void MarkEnd() {
    if (_markWaiting) return;
    int waiting = 0;
    if (ioctl(_host->socket, FIONREAD, &waiting) != 0 || waiting <= 0) return;
    if (_self.port == 0 && !FindSelf()) return;
    ENetBuffer buffer{.data = const_cast<uint8_t*>(&kEndMark), .dataLength = 1};
    _markWaiting = enet_socket_send(_host->socket, &_self, &buffer, 1) == 1;
  }
  uint64_t Datagrams() const { return _datagrams; }
  uint64_t PeersHeld() const { return _peersHeld; }

 private:
  struct Held {
    ENetList list;
    enet_uint32 connectID = 0;
    bool held = false;
  };
  // Not a valid ENet header: nothing a peer sends looks like it.
  static constexpr uint8_t kEndMark = 0xE5;
  static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) {
    auto* hold = static_cast<AckHold*>(host->compressor.context);
    if (hold->IsEndMark()) {
      hold->Take(hold->_last);
      hold->_last = nullptr;
      hold->_markWaiting = false;
      return 1;  // ours: ENet never sees it
    }
    hold->OnDatagram();
    return 0;  // ENet handles it as ever
  }
  bool IsEndMark() const {
    return _self.port != 0 && _host->receivedDataLength == 1 && _host->receivedData[0] == kEndMark &&
           _host->receivedAddress.host == _self.host && _host->receivedAddress.port == _self.port;
  }
  // The socket's own address, once it has one (a client's is given by its first send).
  bool FindSelf() {
    ENetAddress a{};
    if (enet_socket_get_address(_host->socket, &a) != 0 || a.port == 0) return false;
    if (a.host == ENET_HOST_ANY) a.host = htonl(INADDR_LOOPBACK);
    _self = a;
    return true;
  }
  static bool Acknowledges(const ENetPeer* peer) {
    return peer->state == ENET_PEER_STATE_CONNECTED || peer->state == ENET_PEER_STATE_DISCONNECT_LATER ||
           peer->state == ENET_PEER_STATE_DISCONNECTING || peer->state == ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT;
  }
  static void Free(Held& h) {
    while (!enet_list_empty(&h.list)) enet_free(enet_list_remove(enet_list_begin(&h.list)));
  }
  void OnDatagram() {
    ++_datagrams;
    Take(_last);
    _last = nullptr;
    // The header's first word names the peer; a connect request names none.
    if (_host->receivedDataLength < sizeof(enet_uint16)) return;
    enet_uint16 word;
    std::memcpy(&word, _host->receivedData, sizeof word);
    size_t id = ntohs(word) & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
    if (id < _host->peerCount) _last = &_host->peers[id];
  }
  // Only a connected peer's: the acknowledgement of a connect or a goodbye drives ENet's own state changes.
  void Take(ENetPeer* peer) {
    if (!peer || peer->state != ENET_PEER_STATE_CONNECTED || enet_list_empty(&peer->acknowledgements)) return;
    size_t i = static_cast<size_t>(peer - _host->peers);
    Held& h = _held[i];
    if (h.held && h.connectID != peer->connectID) Free(h);
    if (!h.held) {
      h.held = true;
      h.connectID = peer->connectID;
      _peers.push_back(i);
      ++_peersHeld;
    }
    enet_list_move(enet_list_end(&h.list), enet_list_begin(&peer->acknowledgements),
                   enet_list_previous(enet_list_end(&peer->acknowledgements)));
  }
  ENetHost* _host;
  std::vector<Held> _held;     // by peer slot
  std::vector<size_t> _peers;  // slots holding some
  ENetPeer* _last = nullptr;   // the peer of the datagram being handled
  ENetAddress _self{};         // where end marks go; port 0 until known
  uint64_t _datagrams = 0;
  uint64_t _peersHeld = 0;
  bool _markWaiting = false;  // a mark sent and not read yet
};

// ---------------------------------------------------------------- server

size_t DefaultMaxPeers(const EnetServerConfig& config, size_t sockets) {
  long pages = sysconf(_SC_PHYS_PAGES), pageBytes = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageBytes <= 0) return kMaxPeersPerSocket * sockets;
  const double memory = static_cast<double>(pages) * static_cast<double>(pageBytes);
  // ENet's window and its peer record, over what the queues here bound.
  const double perPeer =
      static_cast<double>(config.maxQueuedBytesPerPeer + config.maxQueuedStateBytesPerPeer + 64 * 1024);
  return std::clamp<size_t>(static_cast<size_t>(memory / 2 / perPeer), 64, kMaxPeersPerSocket * sockets);
}

namespace {
EnetServerConfig Sized(EnetServerConfig config) {
  if (config.maxPeers == 0) config.maxPeers = DefaultMaxPeers(config);
  config.maxPeers = std::min(config.maxPeers, kMaxPeersPerSocket);
  return config;
}
ServerConfig Bounded(ServerConfig core, const EnetServerConfig& net) {
  core.maxConnections = net.maxPeers;
  return core;
}
}  // namespace

EnetServer::EnetServer(EnetServerConfig config, ServerConfig core)
    : _config(Sized(std::move(config))), _core(Bounded(std::move(core), _config), *this) {
  // A no-op on the platforms we build for; kept for the library's contract.
  enet_initialize();
}

EnetServer::~EnetServer() {
  _acks.reset();
  _batch.reset();
  if (_host) enet_host_destroy(_host);
  enet_deinitialize();
}

doz::Result<void> EnetServer::Start() {
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, _config.bind.c_str()) != 0 &&
      enet_address_set_host(&address, _config.bind.c_str()) != 0)
    return doz::Failure(fmt::format("cannot resolve bind address '{}'", _config.bind));
  address.port = _config.port;
  _host = enet_host_create(&address, _config.maxPeers + kRefusalSlots, kChannels, 0, 0);
  if (!_host) return doz::Failure(fmt::format("cannot bind {}:{}", _config.bind, _config.port));
  // Two messages in reassembly per peer: an honest client sends one large call at a time.
  BoundHost(_host, _core.config().limits, 2);
  // What arrives while the server is held up waits in the socket rather than being lost
  // (the system's own maximum bounds it).
  enet_socket_set_option(_host->socket, ENET_SOCKOPT_RCVBUF, static_cast<int>(_config.socketBufferBytes));
  enet_socket_set_option(_host->socket, ENET_SOCKOPT_SNDBUF, static_cast<int>(_config.socketBufferBytes));
  _acks = std::make_unique<AckHold>(_host);
  if (_config.socketBatch > 1) _batch = std::make_unique<EnetSocketBatch>(_host->socket, _config.socketBatch);
  return doz::Success();
}

uint16_t EnetServer::Port() const { return _host ? _host->address.port : 0; }

// Handles the events of a read and reads on while the socket may hold more,
// until the pass is due to flush: past capacity the socket never empties, and
// a pass that read it dry would never end.
int EnetServer::ReadAll(void* e, int r, double until) {
  auto* event = static_cast<ENetEvent*>(e);
  for (;;) {
    while (r > 0) {
      HandleEvent(event);
      r = enet_host_check_events(_host, event);
    }
    if (r < 0 || SteadySeconds() >= until) return r;
    Admit();
    uint64_t before = _acks->Datagrams();
    r = enet_host_service(_host, event, 0);
    if (r == 0 && _acks->Datagrams() - before < kDatagramsPerCall) return 0;
  }
}

void EnetServer::Service(uint32_t timeoutMs) {
  if (!_host) return;
  // ENet's reads and sends of this pass go through the batch, many per system call.
  std::optional<EnetSocketBatch::Scope> batched;
  if (_batch) batched.emplace(*_batch);
  ENetEvent event;
  uint64_t datagramsBefore = _acks->Datagrams();
  int r = enet_host_service(_host, &event, _busy ? 0 : timeoutMs);
  _passTime = SteadySeconds();
  Admit();
  // Past what one pass takes in, a pass goes on taking in traffic for
  // `passMs` before it flushes: each client then gets one datagram per pass,
  // so the datagrams grow with the passes, not with the messages, and a busy
  // server does less work per message, not more. Meanwhile the socket is read
  // in gaps, so each read takes in many datagrams. A lightly loaded server
  // flushes after every arrival.
  // A node behind its input lengthens its passes up to `maxPassMs`: every
  // client that sent anything needs a datagram with its acknowledgements
  // each pass, so fewer passes leave more of the core to the traffic.
  const double passMs = _config.passMs + std::max(0.0, _config.maxPassMs - _config.passMs) * (1 - _stats.admission);
  for (;;) {
    r = ReadAll(&event, r, _passTime + std::max(passMs, kReadGapMs) / 1000.0);
    if (!_busy || r < 0) break;
    double left = passMs - (SteadySeconds() - _passTime) * 1000.0;
    if (left <= 0) break;
    if (_batch) _batch->FlushSends();
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(left, kReadGapMs)));
    Admit();
    r = enet_host_service(_host, &event, 0);
  }
  _stats.datagramsIn = _acks->Datagrams();
  _busy = _stats.datagramsIn - datagramsBefore >= kBusyPassPackets;
  _core.Tick();
  if (!_goodbyes.empty())
    std::erase_if(_goodbyes, [&](const std::pair<ConnId, double>& g) {
      if (_passTime < g.second) return false;
      Close(g.first);  // gone already: nothing happens
      return true;
    });
  if (_passTime - _lastBackoffCap >= 0.05) {
    _lastBackoffCap = _passTime;
    for (auto& [id, q] : _peers) CapResendBackoff(q.peer, _config.maxResendMs);
  }
  // What this pass sent, and what acknowledgements made room for, goes out in
  // one flush, with the acknowledgements of what the pass read.
  Pump();
  _acks->Release();
  _stats.acksHeld = _acks->PeersHeld();
  enet_host_flush(_host);
  if (_batch) {
    _batch->FlushSends();
    const SocketBatchStats& b = _batch->Stats();
    _stats.readCalls = b.readCalls;
    _stats.sendCalls = b.sendCalls;
    _stats.sendsDropped = b.sendsDropped;
    _stats.oversized = b.truncated;
  }
  _stats.datagramsOut = _host->totalSentPackets;
  for (ConnId id : _waiting)
    if (auto it = _peers.find(id); it != _peers.end()) it->second.handed = 0;
  WatchAfterFlush();
  TrimWhenEmptied();
  ++_stats.passes;
  Steer();
}

// The loop's own CPU time, for the metrics: time the machine gave to others
// is no sign that this loop cannot keep up.
void EnetServer::Steer() {
  double now = SteadySeconds();
  double cpu = ThreadCpuSeconds();
  double wall = now - _lastPassEnd, used = cpu - _lastPassCpu;
  _lastPassEnd = now;
  _lastPassCpu = cpu;
  if (wall <= 0 || wall > 1) return;  // the first pass, or one after a stall: nothing to judge by
  double weight = std::min(1.0, wall / 0.1);
  double busy = std::clamp(used / wall, 0.0, 1.0);
  _stats.busyFraction += (busy - _stats.busyFraction) * weight;
}

// Past capacity the socket fills; once it is full the system drops
// datagrams, every client resends what it had in flight and the node spends
// itself on duplicates: deliveries fall and latency grows without bound.
// Refusing calls costs a fraction of relaying them, so the share taken in
// follows what waits unread and the node holds its capacity instead.
void EnetServer::Admit() {
  uint32_t info[SK_MEMINFO_VARS] = {};
  socklen_t length = sizeof info;
  if (getsockopt(_host->socket, SOL_SOCKET, SO_MEMINFO, info, &length) != 0) return;
  size_t buffer = info[SK_MEMINFO_RCVBUF];
  _stats.inputBacklog = info[SK_MEMINFO_RMEM_ALLOC];
  _stats.inputBuffer = buffer;
  size_t backlog = _stats.inputBacklog;
  // What waited through a stall of the node (a busy machine, a page-fault
  // storm) is a burst, not a load past capacity. A node with time to spare
  // reads it in full, until the socket is low and fresh again or for a second
  // at most. One near its capacity would take many times the stall's length
  // to work it off, late all the while: it refuses what waited too long instead.
  double now = SteadySeconds();
  if (_lastAdmit > 0 && now - _lastAdmit > 0.1) {
    double busy = std::clamp(_stats.busyFraction, 0.0, 0.95);
    if ((now - _lastAdmit) * busy / (1 - busy) <= _config.drainInFullSeconds)
      _drainingUntil = now + 1;
    else
      _staleUntil = now + 1;
  }
  _lastAdmit = now;
  const double waitedMs = _batch ? _batch->TakeReadWaitSeconds() * 1000.0 : 0;
  _stats.inputWaitMs = waitedMs;
  // Only a stall's backlog is refused for its age, for a second at most: a
  // node whose input always waits long (a core it shares) still relays the
  // share its backlog allows.
  const bool stale = _config.staleMs > 0 && waitedMs > _config.staleMs && now < _staleUntil;
  double from = _config.admitFrom * static_cast<double>(buffer), none = _config.admitNone * static_cast<double>(buffer);
  if (now < _drainingUntil) {
    if (static_cast<double>(backlog) >= from || stale) {
      _core.SetAdmission(1);
      _stats.admission = 1;
      return;
    }
    _drainingUntil = 0;
  }
  double share = none > from ? 1 - std::clamp((static_cast<double>(backlog) - from) / (none - from), 0.0, 1.0) : 1;
  // Calls that waited through a stall past `staleMs` are late already:
  // relaying them would make everything after them late too. None are taken
  // in once what is read waited twice as long.
  if (stale) share *= 1 - std::clamp((waitedMs - _config.staleMs) / _config.staleMs, 0.0, 1.0);
  _core.SetAdmission(share);
  _stats.admission = share;
}

void EnetServer::HandleEvent(void* e) {
  ENetEvent& event = *static_cast<ENetEvent*>(e);
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      ConnId id = _nextConn++;
      event.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
      enet_peer_timeout(event.peer, 0, _config.peerTimeoutMs, _config.peerTimeoutMs);
      // ENet shrinks a peer's window when its round trip grows; after a stall of
      // the server every round trip has grown, and the shrunk windows then hold
      // the traffic back for good. The queues here bound what waits instead. The
      // setting reaches the client's side of the link as well.
      enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                   ENET_PEER_PACKET_THROTTLE_ACCELERATION, 0);
      PeerQueue& q = _peers[id];
      q.peer = event.peer;
      q.readsBatches = (event.data & kConnectReadsBatches) != 0;
      _core.OnConnect(id, AddressText(event.peer->address));
      break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      auto id = static_cast<ConnId>(reinterpret_cast<uintptr_t>(event.peer->data));
      ++_stats.packetsIn;
      if (_peers.count(id))
        _core.OnReceive(id, std::span<const uint8_t>(event.packet->data, event.packet->dataLength),
                        event.channelID == 0 ? Channel::Reliable : Channel::Unreliable);
      enet_packet_destroy(event.packet);
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      auto id = static_cast<ConnId>(reinterpret_cast<uintptr_t>(event.peer->data));
      event.peer->data = nullptr;
      auto it = _peers.find(id);
      if (it != _peers.end()) {
        _stats.queuedBytes -= it->second.reliableBytes + it->second.stateBytes;
        _peers.erase(it);
        _core.OnDisconnect(id);
      }
      break;
    }
    default: break;
  }
}

// ENet's own rule for reliable data in flight to one peer.
size_t EnetServer::Room(const PeerQueue& q) const {
  const ENetPeer* peer = q.peer;
  size_t window = std::max<size_t>(
      static_cast<size_t>(peer->packetThrottle) * peer->windowSize / ENET_PEER_PACKET_THROTTLE_SCALE, peer->mtu);
  size_t inFlight = peer->reliableDataInTransit + q.enetQueued + q.handed;
  return inFlight < window ? window - inFlight : 0;
}

void EnetServer::Hand(PeerQueue& q, std::span<const uint8_t> bytes, Channel channel) {
  ENetPacket* packet = MakePacket(bytes.data(), bytes.size(), channel);
  if (enet_peer_send(q.peer, static_cast<uint8_t>(channel), packet) != 0) {
    enet_packet_destroy(packet);
    return;
  }
  if (channel == Channel::Reliable) q.handed += bytes.size();
  ++_stats.packetsOut;
  if (!q.watched) {
    q.watched = true;
    _watched.push_back(static_cast<ConnId>(reinterpret_cast<uintptr_t>(q.peer->data)));
  }
}

// What ENet still holds unsent for the clients handed traffic: its queues
// count against their bounds, as the node's own do (a window's worth of a
// large message waits there in fragments, and handing more on every pass
// would grow it without end).
void EnetServer::WatchAfterFlush() {
  _stats.enetQueuedBytes = 0;
  std::erase_if(_watched, [&](ConnId id) {
    auto it = _peers.find(id);
    if (it == _peers.end()) return true;
    PeerQueue& q = it->second;
    size_t held = 0;
    for (ENetListIterator i = enet_list_begin(&q.peer->outgoingCommands); i != enet_list_end(&q.peer->outgoingCommands);
         i = enet_list_next(i))
      held += reinterpret_cast<ENetOutgoingCommand*>(i)->fragmentLength;
    q.enetQueued = held;
    _stats.enetQueuedBytes += held;
    if (q.reliableBytes + held > _config.maxQueuedBytesPerPeer) Overflow(id, q);
    q.watched = held > 0;
    return !q.watched;
  });
}

// glibc keeps what it freed for reuse: after a crowd has left (or a backlog
// drained) the node gives the memory back, so that it returns to its idle
// figure. At most every two seconds, and only then.
void EnetServer::TrimWhenEmptied() {
  _peakConnections = std::max(_peakConnections, _peers.size());
  if (_passTime - _lastTrim < 2) return;
  _lastTrim = _passTime;
  if (_peers.size() * 2 > _peakConnections && _peers.size() + 64 > _peakConnections) return;
  malloc_trim(0);
  _peakConnections = _peers.size();
}

// Hands the queue over in frames (or one by one to a client that reads no
// frames); reliable traffic only while the window has room.
void EnetServer::HandQueue(PeerQueue& q, std::deque<Waiting>& queue, size_t& queued, Channel channel, bool windowed) {
  const size_t frameBytes = channel == Channel::Reliable ? kBatchBytes : kStateBatchBytes;
  while (!queue.empty() && (!windowed || Room(q) > 0)) {
    _frame.clear();
    size_t taken = 0;
    for (const Waiting& w : queue) {
      size_t n = w.bytes->size();
      // A large message goes alone, and so does everything to a client that reads no frames.
      if (!q.readsBatches || n > frameBytes / 2) {
        if (taken == 0) {
          taken = 1;
          _latency.Add((_pumpTime - w.since) * 1000.0);
        }
        break;
      }
      if (!_frame.empty() && _frame.size() + n + 3 > frameBytes) break;
      AppendToBatch(_frame, *w.bytes);
      _latency.Add((_pumpTime - w.since) * 1000.0);
      ++taken;
    }
    if (_frame.empty()) {
      Hand(q, *queue.front().bytes, channel);
    } else if (taken == 1) {
      // One message needs no frame.
      Hand(q, *queue.front().bytes, channel);
    } else {
      Hand(q, _frame, channel);
    }
    for (size_t i = 0; i < taken; ++i) {
      queued -= queue.front().bytes->size();
      _stats.queuedBytes -= queue.front().bytes->size();
      queue.pop_front();
    }
  }
}

void EnetServer::Send(ConnId conn, const SharedBytes& bytes, Channel channel) {
  if (ServerOutput* other = OtherFor(conn)) return other->Send(conn, bytes, channel);
  auto it = _peers.find(conn);
  if (it == _peers.end()) return;
  PeerQueue& q = it->second;
  if (q.peer->state != ENET_PEER_STATE_CONNECTED && q.peer->state != ENET_PEER_STATE_DISCONNECT_LATER) return;
  if (!q.listed) {
    q.listed = true;
    _waiting.push_back(conn);
  }
  _stats.queuedBytes += bytes->size();
  if (channel == Channel::Reliable) {
    q.reliable.push_back({bytes, _passTime});
    q.reliableBytes += bytes->size();
    if (q.reliableBytes + q.enetQueued > _config.maxQueuedBytesPerPeer) Overflow(conn, q);
    return;
  }
  q.states.push_back({bytes, _passTime});
  q.stateBytes += bytes->size();
  // A stale state is worth less than a fresh one: past the bound the oldest go.
  while (q.stateBytes > _config.maxQueuedStateBytesPerPeer) {
    q.stateBytes -= q.states.front().bytes->size();
    _stats.queuedBytes -= q.states.front().bytes->size();
    q.states.pop_front();
    ++_stats.statesShed;
  }
}

void EnetServer::ShedStates(PeerQueue& q) {
  _stats.statesShed += q.states.size();
  _stats.queuedBytes -= q.stateBytes;
  q.states.clear();
  q.stateBytes = 0;
}

void EnetServer::Overflow(ConnId conn, PeerQueue& q) {
  ++_stats.peersOverflowed;
  if (const LogFn& log = _core.config().log)
    log(LogLevel::Warning, fmt::format("disconnecting connection {}: {} bytes wait to be sent to it, the bound is {}",
                                       conn, q.reliableBytes + q.enetQueued, _config.maxQueuedBytesPerPeer));
  _stats.queuedBytes -= q.reliableBytes + q.stateBytes;
  q.reliable.clear();
  q.states.clear();
  q.reliableBytes = q.stateBytes = 0;
  q.closing = false;
  // Everything queued is dropped; the core hears of it with the disconnect event.
  enet_peer_disconnect(q.peer, 0);
}

void EnetServer::Pump() {
  _pumpTime = SteadySeconds();
  std::erase_if(_waiting, [&](ConnId id) {
    auto it = _peers.find(id);
    if (it == _peers.end()) return true;
    PeerQueue& q = it->second;
    HandQueue(q, q.reliable, q.reliableBytes, Channel::Reliable, true);
    // States wait behind reliable traffic the window holds back: the link is full. A client
    // past the slow bound gets none: unreliable traffic is the first it loses.
    if (q.reliable.empty() && Backlog(id) <= _config.slowPeerBytes)
      HandQueue(q, q.states, q.stateBytes, Channel::Unreliable, false);
    else if (Backlog(id) > _config.slowPeerBytes && !q.states.empty())
      ShedStates(q);
    if (!q.reliable.empty() || !q.states.empty()) return false;
    q.listed = false;
    if (q.closing) {
      q.closing = false;
      enet_peer_disconnect_later(q.peer, 0);
    }
    // `handed` is cleared after the flush for the peers still listed; this one's now.
    q.handed = 0;
    return true;
  });
}

void EnetServer::AttachListener(ConnId firstId, ServerOutput& other) {
  _other = &other;
  _otherFrom = firstId;
}

size_t EnetServer::Backlog(ConnId conn) const {
  if (ServerOutput* other = OtherFor(conn)) return other->Backlog(conn);
  auto it = _peers.find(conn);
  if (it == _peers.end()) return 0;
  const PeerQueue& q = it->second;
  return q.peer->reliableDataInTransit + q.enetQueued + q.handed + q.reliableBytes;
}

void EnetServer::Goodbye(ConnId conn) {
  if (ServerOutput* other = OtherFor(conn)) return other->Goodbye(conn);
  if (_peers.count(conn)) _goodbyes.emplace_back(conn, SteadySeconds() + _config.goodbyeGraceSeconds);
}

void EnetServer::Close(ConnId conn) {
  if (ServerOutput* other = OtherFor(conn)) return other->Close(conn);
  auto it = _peers.find(conn);
  if (it == _peers.end()) return;
  PeerQueue& q = it->second;
  // Queued messages (a refusal) still go out before the goodbye.
  if (q.reliable.empty() && q.states.empty())
    enet_peer_disconnect_later(q.peer, 0);
  else
    q.closing = true;
}

// ---------------------------------------------------------------- client

EnetClientTransport::EnetClientTransport(std::string host, uint16_t port, uint32_t timeoutMs, Limits limits)
    : _hostName(std::move(host)), _port(port), _timeoutMs(timeoutMs), _limits(limits) {
  enet_initialize();
}

EnetClientTransport::~EnetClientTransport() {
  _acks.reset();
  if (_host) enet_host_destroy(_host);
  enet_deinitialize();
}

bool EnetClientTransport::Connect() {
  if (_host) return false;
  ENetAddress address{};
  if (enet_address_set_host(&address, _hostName.c_str()) != 0) return false;
  address.port = _port;
  _host = enet_host_create(nullptr, 1, kChannels, 0, 0);
  if (!_host) return false;
  // A joiner's replay arrives in pieces, but several may land in one poll.
  BoundHost(_host, _limits, 16);
  _peer = enet_host_connect(_host, &address, kChannels, kConnectReadsBatches);
  if (!_peer) {
    enet_host_destroy(_host);
    _host = nullptr;
    return false;
  }
  enet_peer_timeout(_peer, 0, _timeoutMs, _timeoutMs);
  _acks = std::make_unique<AckHold>(_host);
  _connected = false;
  _closing = false;
  _framing = false;
  _frame.clear();
  _stateFrame.clear();
  _lastHeard = enet_time_get();
  return true;
}

void EnetClientTransport::Send(const Bytes& bytes, Channel channel) {
  if (!_peer || !_connected || _closing) return;
  const size_t frameBytes = channel == Channel::Reliable ? kBatchBytes : kStateBatchBytes;
  if (!_framing || bytes.size() > frameBytes / 2) {
    // Alone, but after what is framed already: one channel keeps its order.
    HandFrame(channel);
    enet_peer_send(_peer, static_cast<uint8_t>(channel), MakePacket(bytes.data(), bytes.size(), channel));
    return;
  }
  Bytes& frame = channel == Channel::Reliable ? _frame : _stateFrame;
  if (!frame.empty() && frame.size() + bytes.size() + 3 > frameBytes) HandFrame(channel);
  AppendToBatch(frame, bytes);
}

void EnetClientTransport::HandFrame(Channel channel) {
  Bytes& frame = channel == Channel::Reliable ? _frame : _stateFrame;
  if (frame.empty()) return;
  if (_peer && _connected)
    enet_peer_send(_peer, static_cast<uint8_t>(channel), MakePacket(frame.data(), frame.size(), channel));
  frame.clear();
}

void EnetClientTransport::HandFrames() {
  HandFrame(Channel::Reliable);
  HandFrame(Channel::Unreliable);
}

void EnetClientTransport::Poll(TransportEvents& events) {
  if (_pendingDisconnect) {
    _pendingDisconnect = false;
    events.OnTransportDisconnected(DisconnectCause::ClientDisconnect);
    return;
  }
  if (!_host) return;
  // What the last poll read is acknowledged by the flush after it; a caller
  // that polls without flushing sends those acknowledgements now.
  _acks->Release();
  HandFrames();
  if (_peer) CapResendBackoff(_peer, kClientMaxResendMs);
  _acks->MarkEnd();
  ENetEvent event;
  while (_host && enet_host_service(_host, &event, 0) > 0) {
    if (event.type != ENET_EVENT_TYPE_DISCONNECT) _lastHeard = enet_time_get();
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        _connected = true;
        events.OnTransportConnected();
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        // A server that frames its sends reads frames too.
        if (IsBatch(std::span<const uint8_t>(event.packet->data, event.packet->dataLength))) _framing = true;
        events.OnTransportMessage(std::span<const uint8_t>(event.packet->data, event.packet->dataLength),
                                  event.channelID == 0 ? Channel::Reliable : Channel::Unreliable);
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT: {
        // ENet does not say why; a long silence before the end means a time-out.
        bool silent = enet_time_get() - _lastHeard >= _timeoutMs / 2;
        DisconnectCause cause = _closing     ? DisconnectCause::ClientDisconnect
                                : _connected ? (silent ? DisconnectCause::Timeout : DisconnectCause::ServerDisconnect)
                                             : DisconnectCause::ConnectFailed;
        _acks.reset();
        enet_host_destroy(_host);
        _host = nullptr;
        _peer = nullptr;
        _connected = false;
        events.OnTransportDisconnected(cause);
        return;
      }
      default: break;
    }
  }
}

void EnetClientTransport::Flush() {
  if (!_host) return;
  HandFrames();
  _acks->Release();
  enet_host_flush(_host);
}

void EnetClientTransport::Disconnect() {
  if (!_peer) return;
  HandFrames();
  _closing = true;
  _acks->Release();
  if (_connected) {
    enet_peer_disconnect_later(_peer, 0);
    enet_host_flush(_host);
  } else {
    enet_peer_reset(_peer);
    _acks.reset();
    enet_host_destroy(_host);
    _host = nullptr;
    _peer = nullptr;
    _pendingDisconnect = true;
  }
}

}  // namespace rooms
