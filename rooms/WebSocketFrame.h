#pragma once
// A protocol message on a WebSocket: one binary WebSocket message per
// transport packet, its first byte the channel (0 reliable, 1 unreliable),
// then the packet exactly as ENet carries it (a message or a batch frame).
// A WebSocket is one ordered reliable stream: the channel tells the cores
// what the sender meant, and tells the sending side what it may skip when the
// peer falls behind (an unreliable state that a newer one replaces).
#include <cstdint>
#include <optional>
#include <span>

#include "rooms/Protocol.h"

namespace rooms {

// The subprotocol a client asks for; the node speaks no other.
inline constexpr const char* kWebSocketProtocol = "dozivaduv";

struct WebSocketPacket {
  Channel channel = Channel::Reliable;
  std::span<const uint8_t> bytes;
};

// Appends the framed packet to `out` (which may hold headroom already).
void FrameWebSocketPacket(Bytes& out, std::span<const uint8_t> packet, Channel channel);
// Nothing when the message is empty, names no channel or carries no packet.
std::optional<WebSocketPacket> ReadWebSocketPacket(std::span<const uint8_t> message);

}  // namespace rooms
