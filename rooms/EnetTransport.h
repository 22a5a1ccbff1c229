#pragma once
// ENet over UDP: channel 0 is reliable and ordered (operations, calls,
// creations, properties), channel 1 unreliable and sequenced (state streams).
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Result.h"
#include "rooms/ServerCore.h"
#include "rooms/Transport.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetPacket ENetPacket;

namespace rooms {

class AckHold;
class EnetSocketBatch;

// One ENet socket names its peers in 12 bits; a few of its slots are kept to
// tell connections past the bound that the node is full.
constexpr size_t kPeerSlotsPerSocket = 4095;
constexpr size_t kRefusalSlots = 32;
constexpr size_t kMaxPeersPerSocket = kPeerSlotsPerSocket - kRefusalSlots;

struct EnetServerConfig {
  std::string bind = "127.0.0.1";
  uint16_t port = 7777;  // 0: any free port
  // Connections held at once; 0: sized to the machine (DefaultMaxPeers). One
  // past it is refused with "Server full", not left without an answer.
  size_t maxPeers = 0;
  // A client that stops answering for this long is timed out and leaves its room.
  uint32_t peerTimeoutMs = 10000;
  // What waits to be sent to one client, here and in ENet. Reliable messages
  // over the bound mean the client does not take its traffic: it is
  // disconnected. Unreliable states over theirs are shed, the oldest first.
  // (Calls stop being queued for a client long before: ServerConfig::admitBacklogBytes.)
  size_t maxQueuedBytesPerPeer = 512 * 1024;
  size_t maxQueuedStateBytesPerPeer = 64 * 1024;
  // Once passes find the socket backed up, how long a pass takes in traffic
  // before it flushes what it relays (0: after every arrival, always). Each
  // client then gets one datagram per pass, its acknowledgements included.
  double passMs = 4;
  // The longest a pass grows to while the node refuses part of its input.
  double maxPassMs = 20;
  // The longest gap between resends of a reliable command (ENet's own doubling is unbounded).
  uint32_t maxResendMs = 200;
  // Socket buffers: what arrives while a pass runs long waits there instead of being lost.
  size_t socketBufferBytes = 4 * 1024 * 1024;
  // How long a client that said goodbye has to close its connection itself.
  double goodbyeGraceSeconds = 2;
  // A client with more than this waiting for it (here and in ENet) gets no
  // unreliable states: they are the first traffic a slow client loses; past
  // `maxQueuedBytesPerPeer` of reliable traffic it is disconnected.
  size_t slowPeerBytes = 128 * 1024;
  // What waits unread in the socket is the measure of a node past its
  // capacity: from `admitFrom` of the socket's buffer on, the node takes in a
  // shrinking share of its players' calls and states, none at `admitNone`
  // (the rest refused as busy), so what it reads it relays on time and the
  // socket never overflows into losses and resends. Below capacity the
  // socket is read dry every pass and nothing is refused. The share falls
  // steeply: at twice its capacity a node needs most of its core for the
  // reading alone, and the socket must not fill while the share comes down.
  double admitFrom = 0.25, admitNone = 0.5;
  // Datagrams read or sent per system call (recvmmsg, sendmmsg); 1: one a
  // call, as ENet itself does.
  size_t socketBatch = 64;
  // With a socket batch: after a stall the node cannot work off in time,
  // calls and states that waited unread in the socket longer than this are
  // refused in part (busy), all at twice as long; 0: never.
  double staleMs = 50;
  // After a stall, a node that can work off what waited within this long
  // (judged by its load before the stall) reads and relays all of it; negative: never.
  double drainInFullSeconds = 0.5;
};

// What this machine holds: half its memory at every client's bounds (what may
// wait for it, and ENet's own), at most what `sockets` sockets name.
size_t DefaultMaxPeers(const EnetServerConfig& config, size_t sockets = 1);

// How long relayed messages waited in the server, from the pass that received
// them to their hand-over to the network: cumulative counts per upper bound.
struct RelayLatency {
  static constexpr double kBoundsMs[] = {0.5, 1, 2, 5, 10, 20, 50, 100, 250, 500, 1000, 2500, 5000};
  static constexpr size_t kBuckets = sizeof kBoundsMs / sizeof kBoundsMs[0];
  uint64_t counts[kBuckets + 1] = {};  // the last: over every bound
  uint64_t count = 0;
  double sumMs = 0;
  void Add(double ms) {
    size_t i = 0;
    while (i < kBuckets && ms > kBoundsMs[i]) ++i;
    ++counts[i];
    ++count;
    sumMs += ms;
  }
};

// What the transport did with its traffic, for diagnostics and metrics.
struct EnetServerStats {
  uint64_t packetsOut = 0;
  uint64_t packetsIn = 0;
  uint64_t statesShed = 0;       // unreliable states dropped, the oldest first, for a backed-up client
  uint64_t peersOverflowed = 0;  // clients disconnected for not taking their reliable traffic
  size_t enetQueuedBytes = 0;    // handed to ENet and not on the wire yet, over all clients, at the last flush
  uint64_t passes = 0;           // service passes (each ends with one flush)
  uint64_t datagramsIn = 0;      // UDP datagrams read
  uint64_t datagramsOut = 0;     // UDP datagrams sent, resends and acknowledgements included
  uint64_t acksHeld = 0;         // clients whose acknowledgements waited for the pass's data datagram
  size_t queuedBytes = 0;        // waiting past ENet's windows now, over all clients
  double busyFraction = 0;       // of the recent time spent working, not waiting for traffic
  double admission = 1;          // the share of calls and states taken in now
  size_t inputBacklog = 0;       // bytes waiting unread in the socket at the last look
  size_t inputBuffer = 0;        // the socket's receive buffer, as the system granted it
  double inputWaitMs = 0;        // how long the oldest datagram of the last read waited in the socket
  uint64_t readCalls = 0;        // system calls that read datagrams (with a socket batch)
  uint64_t sendCalls = 0;        // system calls that sent datagrams (with a socket batch)
  uint64_t sendsDropped = 0;     // datagrams the system refused to send (a full send buffer)
  uint64_t oversized = 0;        // datagrams in over ENet's largest, dropped unread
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
  size_t MaxPeers() const { return _config.maxPeers; }
  ServerCore& Core() { return _core; }
  const ServerCore& Core() const { return _core; }

  void Send(ConnId conn, const SharedBytes& bytes, Channel channel) override;
  void Close(ConnId conn) override;
  // Both ends closing at once leaves this end resending its own goodbye to a
  // port that may already serve another connection: the client's close is
  // waited for, and only one that does not come is made here.
  void Goodbye(ConnId conn) override;
  size_t Backlog(ConnId conn) const override;
  // Another listener of this node (the WebSocket one for browsers) shares
  // this core: its connections have ids from `firstId` on, and what the core
  // sends them, closes or asks of them goes to `other`.
  void AttachListener(ConnId firstId, ServerOutput& other);
  const EnetServerStats& Stats() const { return _stats; }
  const RelayLatency& Latency() const { return _latency; }

 private:
  // One client's traffic of this pass, and what does not fit ENet's window
  // yet. ENet walks a peer's whole outgoing list on every flush, so a list
  // that grows past the window makes each pass slower than the last; what
  // waits here costs nothing until it is handed over.
  struct Waiting {
    SharedBytes bytes;
    double since;  // the pass it was sent in, for the relay latency
  };
  struct PeerQueue {
    ENetPeer* peer = nullptr;
    bool readsBatches = false;  // the client said so when it connected
    std::deque<Waiting> reliable;
    size_t reliableBytes = 0;
    std::deque<Waiting> states;
    size_t stateBytes = 0;
    size_t handed = 0;      // reliable bytes given to ENet in this pass, not on the wire yet
    size_t enetQueued = 0;  // bytes ENet held unsent for this client after the last flush
    bool listed = false;    // in _waiting
    bool closing = false;   // goodbye once the queue has drained
    bool watched = false;   // in _watched
  };
  void HandleEvent(void* event);
  size_t Room(const PeerQueue& q) const;
  void Hand(PeerQueue& q, std::span<const uint8_t> bytes, Channel channel);
  void HandQueue(PeerQueue& q, std::deque<Waiting>& queue, size_t& queued, Channel channel, bool windowed);
  void Pump();
  void Overflow(ConnId conn, PeerQueue& q);
  void ShedStates(PeerQueue& q);
  void WatchAfterFlush();
  void TrimWhenEmptied();
  int ReadAll(void* event, int r, double until);
  void Steer();
  void Admit();
  ServerOutput* OtherFor(ConnId conn) const { return _other && conn >= _otherFrom ? _other : nullptr; }
  EnetServerConfig _config;
  ServerCore _core;
  ServerOutput* _other = nullptr;
  ConnId _otherFrom = 0;
  ENetHost* _host = nullptr;
  std::unique_ptr<AckHold> _acks;
  std::unique_ptr<EnetSocketBatch> _batch;
  std::unordered_map<ConnId, PeerQueue> _peers;
  std::vector<ConnId> _waiting;  // clients with something queued
  std::vector<ConnId> _watched;  // clients handed traffic this pass, or still holding some in ENet
  size_t _peakConnections = 0;   // since the last time memory was given back
  double _lastTrim = 0;
  std::vector<std::pair<ConnId, double>> _goodbyes;  // clients that said goodbye, and when they are closed here
  ConnId _nextConn = 1;
  double _passTime = 0;
  double _pumpTime = 0;
  double _lastBackoffCap = 0;
  double _lastPassEnd = 0, _lastPassCpu = 0;
  bool _busy = false;  // the last pass found the socket backed up
  double _lastAdmit = 0, _drainingUntil = 0, _staleUntil = 0;
  Bytes _frame;
  RelayLatency _latency;
  EnetServerStats _stats;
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
  // What a poll reads is acknowledged with the data of the flush that follows it.
  std::unique_ptr<AckHold> _acks;
  bool _connected = false;
  bool _closing = false;
  bool _pendingDisconnect = false;
  uint32_t _lastHeard = 0;
  // Once the server has framed a packet, this side frames its sends until the next poll or flush.
  bool _framing = false;
  Bytes _frame, _stateFrame;
  void HandFrame(Channel channel);
  void HandFrames();
};

// "HOST:PORT" -> parts; false when the text is not of that form.
bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port);

}  // namespace rooms
