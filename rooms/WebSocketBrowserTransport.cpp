// The browser's connection to a node: emscripten's WebSocket API onto the
// client core's transport. The browser calls back between frames, on the
// page's one thread; what arrives waits here for the client's poll, so the
// client core sees it in its own dispatch step, as with ENet.
#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>
#include <fmt/format.h>

#include <deque>

#include "rooms/RemoteTransport.h"
#include "rooms/WebSocketFrame.h"

namespace rooms {
namespace {

// An unreliable packet is skipped while this much waits unsent in the
// browser's own buffer: a state that would arrive late is worth less than
// the next one.
constexpr unsigned long kSkipStatesAboveBytes = 64 * 1024;

class WebSocketBrowserTransport : public ClientTransport {
 public:
  WebSocketBrowserTransport(std::string host, uint16_t port, uint32_t timeoutMs, Limits limits)
      : _url(fmt::format("ws://{}:{}/", host, port)), _timeoutMs(timeoutMs), _limits(limits) {}

  ~WebSocketBrowserTransport() override { Release(); }

  bool Connect() override {
    if (_socket > 0 || !emscripten_websocket_is_supported()) return false;
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = _url.c_str();
    attributes.protocols = kWebSocketProtocol;
    attributes.createOnMainThread = EM_TRUE;
    EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
    if (socket <= 0) return false;
    _socket = socket;
    _started = emscripten_get_now();
    emscripten_websocket_set_onopen_callback(_socket, this, &OnOpen);
    emscripten_websocket_set_onmessage_callback(_socket, this, &OnMessage);
    emscripten_websocket_set_onerror_callback(_socket, this, &OnError);
    emscripten_websocket_set_onclose_callback(_socket, this, &OnClose);
    return true;
  }

  void Send(const Bytes& bytes, Channel channel) override {
    if (_socket <= 0 || _closed) return;
    if (!_open) {
      // The client core speaks first only once connected; nothing waits here.
      return;
    }
    if (channel == Channel::Unreliable) {
      unsigned long long waiting = 0;
      emscripten_websocket_get_buffered_amount(_socket, &waiting);
      if (waiting > kSkipStatesAboveBytes) return;
    }
    _frame.clear();
    FrameWebSocketPacket(_frame, bytes, channel);
    emscripten_websocket_send_binary(_socket, _frame.data(), static_cast<uint32_t>(_frame.size()));
  }

  void Poll(TransportEvents& events) override {
    if (_socket > 0 && !_open && !_closed && emscripten_get_now() - _started > _timeoutMs) {
      Finish(DisconnectCause::ConnectFailed);
    }
    while (!_inbox.empty()) {
      Inbound in = std::move(_inbox.front());
      _inbox.pop_front();
      switch (in.kind) {
        case Inbound::Open: events.OnTransportConnected(); break;
        case Inbound::Data: events.OnTransportMessage(in.bytes, in.channel); break;
        case Inbound::Closed: events.OnTransportDisconnected(in.cause); return;
      }
    }
  }

  // The browser puts each send on the wire itself.
  void Flush() override {}

  void Disconnect() override {
    if (_socket <= 0 || _closed) return;
    _clientClosed = true;
    emscripten_websocket_close(_socket, 1000, "goodbye");
    Finish(DisconnectCause::ClientDisconnect);
  }

 private:
  struct Inbound {
    enum Kind { Open, Data, Closed } kind;
    Channel channel = Channel::Reliable;
    Bytes bytes;
    DisconnectCause cause = DisconnectCause::None;
  };

  static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent*, void* user) {
    auto* self = static_cast<WebSocketBrowserTransport*>(user);
    if (self->_closed) return EM_TRUE;
    self->_open = true;
    self->_inbox.push_back({Inbound::Open});
    return EM_TRUE;
  }

  static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
    auto* self = static_cast<WebSocketBrowserTransport*>(user);
    if (self->_closed || e->isText) return EM_TRUE;
    // The node frames nothing over the message bound; what is, is not ours.
    if (e->numBytes > self->_limits.maxMessageBytes + 1) return EM_TRUE;
    auto packet = ReadWebSocketPacket(std::span<const uint8_t>(e->data, e->numBytes));
    if (!packet) return EM_TRUE;
    self->_inbox.push_back({Inbound::Data, packet->channel, Bytes(packet->bytes.begin(), packet->bytes.end())});
    return EM_TRUE;
  }

  static EM_BOOL OnError(int, const EmscriptenWebSocketErrorEvent*, void* user) {
    auto* self = static_cast<WebSocketBrowserTransport*>(user);
    self->Finish(self->_open ? DisconnectCause::Timeout : DisconnectCause::ConnectFailed);
    return EM_TRUE;
  }

  static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent*, void* user) {
    auto* self = static_cast<WebSocketBrowserTransport*>(user);
    self->Finish(self->_open ? DisconnectCause::ServerDisconnect : DisconnectCause::ConnectFailed);
    return EM_TRUE;
  }

  void Finish(DisconnectCause cause) {
    if (_closed) return;
    _closed = true;
    _inbox.push_back({Inbound::Closed, Channel::Reliable, {}, cause});
    if (!_clientClosed && _socket > 0) emscripten_websocket_close(_socket, 1000, "");
  }

  void Release() {
    if (_socket <= 0) return;
    if (!_closed) emscripten_websocket_close(_socket, 1000, "");
    // Deleting takes the socket's handlers off too: nothing calls back into this object after it.
    emscripten_websocket_delete(_socket);
    _socket = 0;
  }

  std::string _url;
  uint32_t _timeoutMs;
  Limits _limits;
  EMSCRIPTEN_WEBSOCKET_T _socket = 0;
  double _started = 0;
  bool _open = false, _closed = false, _clientClosed = false;
  std::deque<Inbound> _inbox;
  Bytes _frame;
};

}  // namespace

std::unique_ptr<ClientTransport> MakeRemoteTransport(const std::string& host, uint16_t port, uint32_t timeoutMs,
                                                     const Limits& limits) {
  return std::make_unique<WebSocketBrowserTransport>(host, port, timeoutMs, limits);
}

}  // namespace rooms
