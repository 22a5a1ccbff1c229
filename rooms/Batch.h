#pragma once
// Several messages in one transport packet: [kBatchFrame] then, per message,
// its length as a base-128 varint and its bytes. A pass of the server sends a
// client one packet instead of one per message, so the transport's per-packet
// costs (commands, acknowledgements, datagrams) are paid once per pass.
//
// Which side frames is decided by the transport: a client says at connection
// that it reads frames, and a client frames its own sends only once the
// server has sent it one. Both cores read framed and plain packets alike.
#include <cstdint>
#include <functional>
#include <span>

#include "common/Result.h"
#include "rooms/Value.h"

namespace rooms {

// No message kind is 0.
constexpr uint8_t kBatchFrame = 0;
// A frame grows to about this size; a message over half of it goes alone.
constexpr size_t kBatchBytes = 16 * 1024;
// Unreliable frames stay within one datagram: a lost fragment would lose them all.
constexpr size_t kStateBatchBytes = 1200;

inline bool IsBatch(std::span<const uint8_t> packet) { return !packet.empty() && packet[0] == kBatchFrame; }

// Appends one message to a frame (starting the frame when `frame` is empty).
void AppendToBatch(Bytes& frame, std::span<const uint8_t> message);

// Calls `each` with every message of the frame, in order, while it returns
// true; the result is how many messages were left when it returned false
// (counted by their lengths alone: a refused rest costs no decoding). Fails,
// naming the fault, on a length that runs past the frame, an empty message or
// a message over `maxMessageBytes`; the messages before the fault have been
// handed over.
doz::Result<size_t> ForEachInBatch(std::span<const uint8_t> frame, size_t maxMessageBytes,
                                   const std::function<bool(std::span<const uint8_t>)>& each);

}  // namespace rooms
