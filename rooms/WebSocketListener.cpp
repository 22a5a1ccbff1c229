#include "rooms/WebSocketListener.h"

#include <fmt/format.h>
#include <libwebsockets.h>

#include <algorithm>
#include <cstring>

#include "rooms/Batch.h"
#include "rooms/WebSocketFrame.h"

namespace rooms {
namespace {

int Callback(lws* wsi, lws_callback_reasons reason, void* session, void* in, size_t len) {
  auto* self = static_cast<WebSocketListener*>(lws_context_user(lws_get_context(wsi)));
  if (!self) return 0;
  return self->Handle(wsi, static_cast<int>(reason), session, in, len);
}

const lws_protocols kProtocols[] = {
    {kWebSocketProtocol, &Callback, sizeof(ConnId), 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

}  // namespace

void WebSocketListener::RetryDeleter::operator()(lws_retry_bo* policy) const { delete policy; }

WebSocketListener::WebSocketListener(WebSocketListenerConfig config, ServerCore& core)
    : _config(std::move(config)), _core(core), _next(_config.firstConnId) {}

WebSocketListener::~WebSocketListener() {
  // The peers' closes below tell the core, which may send to the others: nothing is queued any more.
  _stopping = true;
  if (_context) lws_context_destroy(_context);
  // Peers still open leave their rooms with the node.
  for (auto& [id, peer] : _peers) _core.OnDisconnect(id);
}

void WebSocketListener::Log(LogLevel level, const std::string& text) const {
  if (const LogFn& log = _core.config().log) log(level, text);
}

doz::Result<void> WebSocketListener::Start() {
  // libwebsockets' own lines only for errors; ours say what happened.
  lws_set_log_level(LLL_ERR, nullptr);
  // A silent peer is pinged after the time-out, and closed after as long again.
  _retry.reset(new lws_retry_bo_t{});
  uint16_t idle = static_cast<uint16_t>(std::clamp<uint32_t>(_config.peerTimeoutMs / 1000, 1, 30000));
  _retry->secs_since_valid_ping = idle;
  _retry->secs_since_valid_hangup = static_cast<uint16_t>(idle * 2);
  lws_context_creation_info info;
  std::memset(&info, 0, sizeof info);
  info.port = _config.port;
  info.iface = _config.bind.c_str();
  info.protocols = kProtocols;
  info.user = this;
  info.gid = static_cast<gid_t>(-1);
  info.uid = static_cast<uid_t>(-1);
  info.retry_and_idle_policy = _retry.get();
  info.options = LWS_SERVER_OPTION_DISABLE_IPV6;
  _context = lws_create_context(&info);
  if (!_context) return doz::Failure(fmt::format("cannot listen for WebSockets on {}:{}", _config.bind, _config.port));
  lws_vhost* vhost = lws_get_vhost_by_name(_context, "default");
  int port = vhost ? lws_get_vhost_listen_port(vhost) : -1;
  if (port <= 0) return doz::Failure(fmt::format("cannot listen for WebSockets on {}:{}", _config.bind, _config.port));
  _port = static_cast<uint16_t>(port);
  return doz::Success();
}

void WebSocketListener::Service() {
  if (!_context) return;
  // A negative wait makes one pass over what is ready, without waiting.
  lws_service(_context, -1);
}

void WebSocketListener::Send(ConnId conn, const SharedBytes& bytes, Channel channel) {
  auto it = _peers.find(conn);
  if (it == _peers.end() || !bytes || _stopping) return;
  Peer& p = it->second;
  if (p.closing) return;
  if (channel == Channel::Reliable) {
    p.reliable.push_back({bytes, channel});
    p.reliableBytes += bytes->size();
    if (p.reliableBytes > _config.maxQueuedBytesPerPeer) {
      Overflow(conn, p);
      return;
    }
  } else {
    p.states.push_back({bytes, channel});
    p.stateBytes += bytes->size();
    // A newer state makes the oldest one waiting stale: it is skipped.
    while (p.stateBytes > _config.maxQueuedStateBytesPerPeer && p.states.size() > 1) {
      p.stateBytes -= p.states.front().bytes->size();
      p.states.pop_front();
      ++_stats.statesSkipped;
    }
  }
  lws_callback_on_writable(p.wsi);
}

void WebSocketListener::Overflow(ConnId conn, Peer& p) {
  ++_stats.peersOverflowed;
  Log(LogLevel::Warning, fmt::format("disconnecting WebSocket connection {}: {} bytes wait to be sent to it, the "
                                     "bound is {}",
                                     conn, p.reliableBytes, _config.maxQueuedBytesPerPeer));
  p.reliable.clear();
  p.states.clear();
  p.reliableBytes = p.stateBytes = 0;
  p.closing = true;
  lws_callback_on_writable(p.wsi);
}

void WebSocketListener::Close(ConnId conn) {
  auto it = _peers.find(conn);
  if (it == _peers.end() || _stopping) return;
  // Queued messages (a refusal) still go out before the close.
  it->second.closing = true;
  lws_callback_on_writable(it->second.wsi);
}

size_t WebSocketListener::Backlog(ConnId conn) const {
  auto it = _peers.find(conn);
  return it == _peers.end() ? 0 : it->second.reliableBytes + it->second.stateBytes;
}

// As much as the socket takes now: each queue's waiting messages go in batch
// frames (rooms/Batch.h, which every client core reads), reliable ones first,
// so a pass costs one WebSocket message per peer and channel, not one per message.
int WebSocketListener::Writeable(ConnId conn, Peer& p) {
  while (!lws_send_pipe_choked(p.wsi)) {
    bool reliable = !p.reliable.empty();
    std::deque<Waiting>& queue = reliable ? p.reliable : p.states;
    size_t& queued = reliable ? p.reliableBytes : p.stateBytes;
    if (queue.empty()) {
      if (!p.closing) return 0;
      lws_close_reason(p.wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
      return -1;
    }
    const size_t frameBytes = reliable ? kBatchBytes : kStateBatchBytes;
    _out.assign(LWS_PRE, 0);
    _out.push_back(static_cast<uint8_t>(reliable ? Channel::Reliable : Channel::Unreliable));
    size_t first = queue.front().bytes->size();
    if (queue.size() == 1 || first > frameBytes / 2) {
      _out.insert(_out.end(), queue.front().bytes->begin(), queue.front().bytes->end());
      queued -= first;
      queue.pop_front();
    } else {
      _frame.clear();
      while (!queue.empty() && queue.front().bytes->size() <= frameBytes / 2 &&
             (_frame.empty() || _frame.size() + queue.front().bytes->size() + 5 <= frameBytes)) {
        AppendToBatch(_frame, *queue.front().bytes);
        queued -= queue.front().bytes->size();
        queue.pop_front();
      }
      _out.insert(_out.end(), _frame.begin(), _frame.end());
    }
    size_t n = _out.size() - LWS_PRE;
    if (lws_write(p.wsi, _out.data() + LWS_PRE, n, LWS_WRITE_BINARY) < static_cast<int>(n)) {
      Log(LogLevel::Info, fmt::format("WebSocket connection {}: the write failed, closing it", conn));
      return -1;
    }
    ++_stats.messagesOut;
  }
  // The socket is full: the rest when it drains.
  lws_callback_on_writable(p.wsi);
  return 0;
}

int WebSocketListener::Handle(lws* wsi, int reason, void* session, void* in, size_t len) {
  auto* id = static_cast<ConnId*>(session);
  switch (reason) {
    case LWS_CALLBACK_ESTABLISHED: {
      if (_peers.size() >= _config.maxConnections) {
        Log(LogLevel::Warning, "WebSocket connection refused: the listener is full");
        return -1;
      }
      *id = _next++;
      _peers[*id].wsi = wsi;
      ++_stats.connections;
      char address[64] = {};
      lws_get_peer_simple(wsi, address, sizeof address);
      _core.OnConnect(*id, address);
      return 0;
    }
    case LWS_CALLBACK_RECEIVE: {
      auto it = _peers.find(*id);
      if (it == _peers.end()) return -1;
      Peer& p = it->second;
      if (lws_is_first_fragment(wsi)) p.rx.clear();
      // The bound is checked as the fragments come: an endless message never fills memory.
      if (p.rx.size() + len > _core.config().limits.maxMessageBytes + 1) {
        Log(LogLevel::Warning, fmt::format("closing WebSocket connection {}: a message over {} bytes", *id,
                                           _core.config().limits.maxMessageBytes));
        ++_stats.malformed;
        lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, nullptr, 0);
        return -1;
      }
      const auto* bytes = static_cast<const uint8_t*>(in);
      p.rx.insert(p.rx.end(), bytes, bytes + len);
      if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) > 0) return 0;
      ++_stats.messagesIn;
      auto packet = lws_frame_is_binary(wsi) ? ReadWebSocketPacket(p.rx) : std::nullopt;
      if (!packet) {
        // Not a packet of ours: the core counts and logs it as malformed, bounded as ever.
        ++_stats.malformed;
        _core.OnReceive(*id, {}, Channel::Reliable);
      } else {
        _core.OnReceive(*id, packet->bytes, packet->channel);
      }
      p.rx.clear();
      return 0;
    }
    case LWS_CALLBACK_SERVER_WRITEABLE: {
      auto it = _peers.find(*id);
      if (it == _peers.end()) return -1;
      return Writeable(*id, it->second);
    }
    case LWS_CALLBACK_CLOSED: {
      if (_peers.erase(*id) > 0) {
        --_stats.connections;
        _core.OnDisconnect(*id);
      }
      return 0;
    }
    default: return 0;
  }
}

}  // namespace rooms
