// The protocol decoder, and the server core fed with whatever decodes or not.
#include <cstdlib>
#include <cstring>

#include "rooms/Loopback.h"
#include "rooms/Protocol.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// A stand-in output that only counts: the server's replies are not the subject here.
struct Sink : rooms::ServerOutput {
  size_t sent = 0;
  void Send(rooms::ConnId, const rooms::SharedBytes&, rooms::Channel) override { ++sent; }
  void Close(rooms::ConnId) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rooms::Limits limits;
  limits.maxMessageBytes = 1 << 16;
  rooms::Message m;
  std::span<const uint8_t> in(data, size);
  if (auto decoded = rooms::Decode(in, limits, m)) {
    // What decodes re-encodes to something that decodes to the same bytes.
    rooms::Bytes again = rooms::Encode(m);
    rooms::Message m2;
    Check(rooms::Decode(again, limits, m2).Ok());
    Check(rooms::Encode(m2) == again);
  } else {
    Check(!decoded.Error().empty());
  }

  // The server takes the input as frames of a welcomed client in a room:
  // the first byte of each frame is its length.
  Sink sink;
  rooms::ServerConfig config;
  config.limits = limits;
  config.clock = [] { return 0.0; };
  rooms::ServerCore server(config, sink);
  server.OnConnect(1);
  server.OnConnect(2);
  for (rooms::ConnId c : {1u, 2u}) {
    server.OnReceive(c, rooms::Encode(rooms::Message{.kind = rooms::Kind::Hello, .code = rooms::kProtocolVersion}),
                     rooms::Channel::Reliable);
    server.OnReceive(c, rooms::Encode(rooms::Message{.kind = rooms::Kind::JoinRandom}), rooms::Channel::Reliable);
    server.OnReceive(c, rooms::Encode(rooms::Message{.kind = rooms::Kind::CreateRoom, .name = "r"}),
                     rooms::Channel::Reliable);
  }
  size_t pos = 0;
  while (pos < size) {
    size_t n = std::min<size_t>(data[pos], size - pos - 1);
    ++pos;
    server.OnReceive(1 + (n & 1), std::span<const uint8_t>(data + pos, n),
                     (n & 2) ? rooms::Channel::Unreliable : rooms::Channel::Reliable);
    pos += n;
    server.Tick();
  }
  server.OnDisconnect(1);
  server.OnDisconnect(2);
  Check(server.RoomCount() == 0);
  return 0;
}
