#include "rooms/EnetTransport.h"

#include <enet/enet.h>
#include <fmt/format.h>

#include <charconv>

namespace rooms {

namespace {
constexpr size_t kChannels = 2;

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

std::string AddressText(const ENetAddress& address) {
  char text[64];
  if (enet_address_get_host_ip(&address, text, sizeof text) != 0) return fmt::format("{:08x}", address.host);
  return text;
}
}  // namespace

bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  unsigned value = 0;
  auto* first = text.data() + colon + 1;
  auto* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last || value == 0 || value > 65535) return false;
  host = text.substr(0, colon);
  port = static_cast<uint16_t>(value);
  return true;
}

// ---------------------------------------------------------------- server

EnetServer::EnetServer(EnetServerConfig config, ServerConfig core)
    : _config(std::move(config)), _core(std::move(core), *this) {
  // A no-op on the platforms we build for; kept for the library's contract.
  enet_initialize();
}

EnetServer::~EnetServer() {
  if (_host) enet_host_destroy(_host);
  enet_deinitialize();
}

doz::Result<void> EnetServer::Start() {
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, _config.bind.c_str()) != 0 &&
      enet_address_set_host(&address, _config.bind.c_str()) != 0)
    return doz::Failure(fmt::format("cannot resolve bind address '{}'", _config.bind));
  address.port = _config.port;
  _host = enet_host_create(&address, _config.maxPeers, kChannels, 0, 0);
  if (!_host) return doz::Failure(fmt::format("cannot bind {}:{}", _config.bind, _config.port));
  // Two messages in reassembly per peer: an honest client sends one large call at a time.
  BoundHost(_host, _core.config().limits, 2);
  return doz::Success();
}

uint16_t EnetServer::Port() const { return _host ? _host->address.port : 0; }

void EnetServer::Service(uint32_t timeoutMs) {
  if (!_host) return;
  ENetEvent event;
  int r = enet_host_service(_host, &event, timeoutMs);
  while (r > 0) {
    HandleEvent(&event);
    r = enet_host_check_events(_host, &event);
  }
  _core.Tick();
  enet_host_flush(_host);
}

void EnetServer::HandleEvent(void* e) {
  ENetEvent& event = *static_cast<ENetEvent*>(e);
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      ConnId id = _nextConn++;
      event.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
      enet_peer_timeout(event.peer, 0, _config.peerTimeoutMs, _config.peerTimeoutMs);
      _peers[id] = event.peer;
      _core.OnConnect(id, AddressText(event.peer->address));
      break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      auto id = static_cast<ConnId>(reinterpret_cast<uintptr_t>(event.peer->data));
      if (_peers.count(id))
        _core.OnReceive(id, std::span<const uint8_t>(event.packet->data, event.packet->dataLength),
                        event.channelID == 0 ? Channel::Reliable : Channel::Unreliable);
      enet_packet_destroy(event.packet);
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      auto id = static_cast<ConnId>(reinterpret_cast<uintptr_t>(event.peer->data));
      event.peer->data = nullptr;
      if (_peers.erase(id)) _core.OnDisconnect(id);
      break;
    }
    default: break;
  }
}

void EnetServer::Send(ConnId conn, const SharedBytes& bytes, Channel channel) {
  auto it = _peers.find(conn);
  if (it == _peers.end()) return;
  enet_peer_send(it->second, static_cast<uint8_t>(channel), MakePacket(bytes->data(), bytes->size(), channel));
}

size_t EnetServer::Backlog(ConnId conn) const {
  auto it = _peers.find(conn);
  if (it == _peers.end()) return 0;
  ENetPeer* peer = it->second;
  size_t bytes = peer->reliableDataInTransit;
  for (ENetListIterator i = enet_list_begin(&peer->outgoingCommands); i != enet_list_end(&peer->outgoingCommands);
       i = enet_list_next(i))
    bytes += reinterpret_cast<ENetOutgoingCommand*>(i)->fragmentLength;
  return bytes;
}

void EnetServer::Close(ConnId conn) {
  auto it = _peers.find(conn);
  if (it == _peers.end()) return;
  // Queued packets (a refusal) still go out before the goodbye.
  enet_peer_disconnect_later(it->second, 0);
}

// ---------------------------------------------------------------- client

EnetClientTransport::EnetClientTransport(std::string host, uint16_t port, uint32_t timeoutMs, Limits limits)
    : _hostName(std::move(host)), _port(port), _timeoutMs(timeoutMs), _limits(limits) {
  enet_initialize();
}

EnetClientTransport::~EnetClientTransport() {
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
  _peer = enet_host_connect(_host, &address, kChannels, 0);
  if (!_peer) {
    enet_host_destroy(_host);
    _host = nullptr;
    return false;
  }
  enet_peer_timeout(_peer, 0, _timeoutMs, _timeoutMs);
  _connected = false;
  _closing = false;
  _lastHeard = enet_time_get();
  return true;
}

void EnetClientTransport::Send(const Bytes& bytes, Channel channel) {
  if (!_peer || !_connected || _closing) return;
  enet_peer_send(_peer, static_cast<uint8_t>(channel), MakePacket(bytes.data(), bytes.size(), channel));
}

void EnetClientTransport::Poll(TransportEvents& events) {
  if (_pendingDisconnect) {
    _pendingDisconnect = false;
    events.OnTransportDisconnected(DisconnectCause::ClientDisconnect);
    return;
  }
  if (!_host) return;
  ENetEvent event;
  while (_host && enet_host_service(_host, &event, 0) > 0) {
    if (event.type != ENET_EVENT_TYPE_DISCONNECT) _lastHeard = enet_time_get();
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        _connected = true;
        events.OnTransportConnected();
        break;
      case ENET_EVENT_TYPE_RECEIVE:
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
  if (_host) enet_host_flush(_host);
}

void EnetClientTransport::Disconnect() {
  if (!_peer) return;
  _closing = true;
  if (_connected) {
    enet_peer_disconnect_later(_peer, 0);
    enet_host_flush(_host);
  } else {
    enet_peer_reset(_peer);
    enet_host_destroy(_host);
    _host = nullptr;
    _peer = nullptr;
    _pendingDisconnect = true;
  }
}

}  // namespace rooms
