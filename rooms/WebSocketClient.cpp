/*
 * Carries packets over one libwebsockets client connection through two queues. Send() frames a
 * packet into _outbox, and Handle() writes it when the library reports the socket writable; what
 * arrives is gathered in _rx and put in _inbox. Poll() runs the library first and only then hands
 * _inbox to the events, so their handlers never run inside a library callback. Each way of ending
 * goes through Finish(), which queues a single Closed entry.
 */
#include "rooms/WebSocketClient.h"

#include <libwebsockets.h>

#include <chrono>
#include <cstring>

#include "rooms/WebSocketFrame.h"

namespace rooms {
namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

int Callback(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t len) {
  auto* self = static_cast<WebSocketClientTransport*>(lws_context_user(lws_get_context(wsi)));
  return self ? self->Handle(wsi, static_cast<int>(reason), in, len) : 0;
}

// No per-session memory is asked for, as the state lives in the transport object; the null entry
// ends the table.
const lws_protocols kProtocols[] = {
    {kWebSocketProtocol, &Callback, 0, 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

}  // namespace

WebSocketClientTransport::WebSocketClientTransport(std::string host, uint16_t port, uint32_t timeoutMs, Limits limits)
    : _host(std::move(host)), _port(port), _timeoutMs(timeoutMs), _limits(limits) {}

WebSocketClientTransport::~WebSocketClientTransport() {
  // The library may still call Handle() while it tears down, so this happens in the destructor's
  // body, where the queues still exist.
  if (_context) lws_context_destroy(_context);
}

bool WebSocketClientTransport::Connect() {
  // _context stays set after a close, so an object connects once; another attempt needs a new
  // transport.
  if (_context) return false;
  lws_set_log_level(LLL_ERR, nullptr);
  lws_context_creation_info info;
  std::memset(&info, 0, sizeof info);
  info.port = CONTEXT_PORT_NO_LISTEN;
  info.protocols = kProtocols;
  info.user = this;
  info.gid = static_cast<gid_t>(-1);
  info.uid = static_cast<uid_t>(-1);
  _context = lws_create_context(&info);
  if (!_context) return false;
  lws_client_connect_info c;
  std::memset(&c, 0, sizeof c);
  c.context = _context;
  c.address = _host.c_str();
  c.port = _port;
  c.path = "/";
  c.host = _host.c_str();
  c.origin = _host.c_str();
  c.protocol = kWebSocketProtocol;
  c.pwsi = &_wsi;
  _started = Now();
  // A failure here still returns true: the caller learns of it as a Closed event from Poll().
  if (!lws_client_connect_via_info(&c)) Finish(DisconnectCause::ConnectFailed);
  return true;
}

void WebSocketClientTransport::Finish(DisconnectCause cause) {
  // The first cause stands, so a later close callback cannot replace it or queue a second Closed.
  if (_closed) return;
  _closed = true;
  _inbox.push_back({Inbound::Closed, Channel::Reliable, {}, cause});
}

void WebSocketClientTransport::Send(const Bytes& bytes, Channel channel) {
  if (!_open || _closed || _closing) return;
  // lws_write puts its own header in the LWS_PRE bytes before the payload, so they are reserved in
  // front of the frame.
  Bytes framed(LWS_PRE, 0);
  FrameWebSocketPacket(framed, bytes, channel);
  _outbox.push_back(std::move(framed));
  if (_wsi) lws_callback_on_writable(_wsi);
}

void WebSocketClientTransport::Poll(TransportEvents& events) {
  // A negative wait makes one pass without blocking. Once closed, the library is not run again.
  if (_context && !_closed) lws_service(_context, -1);
  if (!_open && !_closed && Now() - _started > _timeoutMs / 1000.0) Finish(DisconnectCause::ConnectFailed);
  while (!_inbox.empty()) {
    Inbound in = std::move(_inbox.front());
    // Popped before the call, so a handler may itself call Disconnect(); the Closed entry that
    // adds is delivered by this same loop.
    _inbox.pop_front();
    switch (in.kind) {
      case Inbound::Open: events.OnTransportConnected(); break;
      case Inbound::Data: events.OnTransportMessage(in.bytes, in.channel); break;
      case Inbound::Closed: events.OnTransportDisconnected(in.cause); return;
    }
  }
}

// What is left after 64 passes stays queued for a later Poll(). Packets that arrive meanwhile wait
// in _inbox, as no events are raised here.
void WebSocketClientTransport::Flush() {
  // A few passes: each writable callback writes one message.
  for (int i = 0; i < 64 && _context && !_closed && !_outbox.empty(); ++i) lws_service(_context, -1);
}

void WebSocketClientTransport::Disconnect() {
  if (_closed) return;
  // Must be set before the service pass below, in which the writable callback sees it and closes
  // instead of writing.
  _closing = true;
  _outbox.clear();
  if (_wsi) {
    lws_callback_on_writable(_wsi);
    lws_service(_context, -1);
  }
  Finish(DisconnectCause::ClientDisconnect);
}

int WebSocketClientTransport::Handle(lws* wsi, int reason, void* in, size_t len) {
  switch (reason) {
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
      _open = true;
      _inbox.push_back({Inbound::Open});
      return 0;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR: Finish(DisconnectCause::ConnectFailed); return 0;
    case LWS_CALLBACK_CLIENT_RECEIVE: {
      if (lws_is_first_fragment(wsi)) _rx.clear();
      // Checked before the bytes are added, so _rx stays within the bound; the extra 1 is the
      // channel byte. Returning -1 makes the library close the connection.
      if (_rx.size() + len > _limits.maxMessageBytes + 1) return -1;
      const auto* bytes = static_cast<const uint8_t*>(in);
      _rx.insert(_rx.end(), bytes, bytes + len);
      // One message may come in several calls, as fragments or as parts of one; it is read only
      // when whole.
      if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) > 0) return 0;
      if (auto packet = ReadWebSocketPacket(_rx))
        _inbox.push_back({Inbound::Data, packet->channel, Bytes(packet->bytes.begin(), packet->bytes.end())});
      _rx.clear();
      return 0;
    }
    case LWS_CALLBACK_CLIENT_WRITEABLE: {
      if (_closing) {
        lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
        return -1;
      }
      if (_outbox.empty()) return 0;
      Bytes& m = _outbox.front();
      size_t n = m.size() - LWS_PRE;
      int wrote = lws_write(wsi, m.data() + LWS_PRE, n, LWS_WRITE_BINARY);
      _outbox.pop_front();
      if (wrote < static_cast<int>(n)) return -1;
      // One message goes out per writable callback, so the next needs a new request.
      if (!_outbox.empty()) lws_callback_on_writable(wsi);
      return 0;
    }
    case LWS_CALLBACK_CLIENT_CLOSED:
      _wsi = nullptr;
      Finish(_closing ? DisconnectCause::ClientDisconnect : DisconnectCause::ServerDisconnect);
      return 0;
    default: return 0;
  }
}

}  // namespace rooms
