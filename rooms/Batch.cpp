/*
 * Packs messages into one frame and walks through such a frame again. AppendToBatch() writes a
 * length and the bytes for each message; ForEachInBatch() checks each length against the bound and
 * the frame before it hands out the bytes. The spans it hands out point into the frame, so a
 * callback that keeps them must copy.
 */
#include "rooms/Batch.h"

#include <fmt/format.h>

namespace rooms {

namespace {
// Reads a varint at `pos`; false when it runs past the end or over 32 bits.
bool ReadLength(std::span<const uint8_t> in, size_t& pos, uint32_t& value) {
  value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (pos >= in.size()) return false;
    uint8_t b = in[pos++];
    // The fifth byte supplies bits 28 to 31 only. Anything in its upper half, the continuation bit
    // included, would go beyond 32 bits.
    if (shift == 28 && (b & 0xF0)) return false;
    value |= static_cast<uint32_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}
}  // namespace

void AppendToBatch(Bytes& frame, std::span<const uint8_t> message) {
  if (frame.empty()) frame.push_back(kBatchFrame);
  uint32_t n = static_cast<uint32_t>(message.size());
  // Seven bits at a time, lowest first, with the top bit meaning that more follow: 300 becomes
  // 0xAC 0x02.
  while (n >= 0x80) {
    frame.push_back(static_cast<uint8_t>(n | 0x80));
    n >>= 7;
  }
  frame.push_back(static_cast<uint8_t>(n));
  frame.insert(frame.end(), message.begin(), message.end());
}

doz::Result<size_t> ForEachInBatch(std::span<const uint8_t> frame, size_t maxMessageBytes,
                                   const std::function<bool(std::span<const uint8_t>)>& each) {
  if (!IsBatch(frame)) return doz::Failure("not a batch frame");
  size_t pos = 1, index = 0;
  bool stopped = false;
  size_t left = 0;
  while (pos < frame.size()) {
    uint32_t n = 0;
    if (!ReadLength(frame, pos, n)) return doz::Failure(fmt::format("message {} of the batch: bad length", index));
    if (n == 0) return doz::Failure(fmt::format("message {} of the batch is empty", index));
    if (n > maxMessageBytes)
      return doz::Failure(
          fmt::format("message {} of the batch: {} bytes over the bound of {} bytes", index, n, maxMessageBytes));
    // Compared by subtraction, as pos never exceeds the size here and no sum can wrap.
    if (n > frame.size() - pos)
      return doz::Failure(
          fmt::format("message {} of the batch: {} bytes, {} left in the frame", index, n, frame.size() - pos));
    // After a refusal the rest is still walked and checked, so a bad length there gives a failure
    // instead of a count. The refused message itself is not counted.
    if (stopped)
      ++left;
    else if (!each(frame.subspan(pos, n)))
      stopped = true;
    pos += n;
    ++index;
  }
  return left;
}

}  // namespace rooms
