/*
 * Puts the channel byte before a packet and takes it off again: 3 bytes of packet make a 4-byte
 * message.
 */
#include "rooms/WebSocketFrame.h"

namespace rooms {

void FrameWebSocketPacket(Bytes& out, std::span<const uint8_t> packet, Channel channel) {
  out.reserve(out.size() + 1 + packet.size());
  out.push_back(static_cast<uint8_t>(channel));
  out.insert(out.end(), packet.begin(), packet.end());
}

std::optional<WebSocketPacket> ReadWebSocketPacket(std::span<const uint8_t> message) {
  if (message.size() < 2) return std::nullopt;
  if (message[0] != static_cast<uint8_t>(Channel::Reliable) && message[0] != static_cast<uint8_t>(Channel::Unreliable))
    return std::nullopt;
  // The bytes are a view into `message`, so the caller must copy them before that buffer changes.
  return WebSocketPacket{static_cast<Channel>(message[0]), message.subspan(1)};
}

}  // namespace rooms
