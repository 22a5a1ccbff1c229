/*
 * Packs view states into one byte buffer and takes them apart again. The size function counts the
 * same layout that the append function writes, so the cost of an entry is known before it is
 * added. The reader walks the buffer with one running offset and empties the output on any fault.
 */
#include "engine/net/ViewStateBatch.h"

#include <fmt/format.h>

#include <cstring>

namespace doz::net {

namespace {
constexpr size_t kIdBytes = 4;
// A state's length never needs more than five varint bytes (32 bits).
constexpr size_t kMaxLengthBytes = 5;

// Seven bits go into each byte, so 127 takes one byte and 300 takes two; a length of zero still
// takes one.
size_t VarintBytes(size_t n) {
  size_t bytes = 1;
  while (n >= 0x80) {
    n >>= 7;
    ++bytes;
  }
  return bytes;
}
}  // namespace

size_t ViewStateEntryBytes(size_t stateBytes) { return kIdBytes + VarintBytes(stateBytes) + stateBytes; }

void AppendViewState(rooms::Bytes& batch, ViewId id, std::span<const uint8_t> state) {
  const int32_t wireId = id;
  const size_t at = batch.size();
  batch.resize(at + kIdBytes);
  // The wire is little-endian, as is every machine we build for.
  std::memcpy(batch.data() + at, &wireId, kIdBytes);
  size_t n = state.size();
  while (n >= 0x80) {
    // A length of 300 goes out as 0xAC 0x02: its low seven bits (44) with the top bit set, then 2.
    batch.push_back(static_cast<uint8_t>(n & 0x7F) | 0x80);
    n >>= 7;
  }
  batch.push_back(static_cast<uint8_t>(n));
  batch.insert(batch.end(), state.begin(), state.end());
}

Result<void> ReadViewStates(std::span<const uint8_t> batch, std::vector<ViewStateEntry>& out) {
  out.clear();
  if (batch.empty()) return Failure("no view in it");
  size_t at = 0;
  auto fail = [&out](std::string why) -> Result<void> {
    out.clear();
    return Failure(std::move(why));
  };
  while (at < batch.size()) {
    const size_t entry = out.size();
    if (batch.size() - at < kIdBytes) return fail(fmt::format("entry {}: truncated view id", entry));
    int32_t id = 0;
    std::memcpy(&id, batch.data() + at, kIdBytes);
    at += kIdBytes;
    if (id <= 0) return fail(fmt::format("entry {}: view id {} is not a view", entry, id));
    uint64_t length = 0;
    size_t shift = 0;
    for (size_t i = 0;; ++i) {
      if (at >= batch.size()) return fail(fmt::format("entry {} (view {}): truncated length", entry, id));
      // Stops before a sixth byte is read, which keeps the shift at 28 or less.
      if (i == kMaxLengthBytes) return fail(fmt::format("entry {} (view {}): length runs over 5 bytes", entry, id));
      uint8_t b = batch[at++];
      length |= static_cast<uint64_t>(b & 0x7F) << shift;
      shift += 7;
      if (!(b & 0x80)) break;
    }
    // Comparing with what is left, instead of adding to `at`, cannot overflow.
    if (length > batch.size() - at)
      return fail(fmt::format("entry {} (view {}): {} state bytes, {} left", entry, id, length, batch.size() - at));
    out.push_back({id, batch.subspan(at, static_cast<size_t>(length))});
    at += static_cast<size_t>(length);
  }
  return Success();
}

}  // namespace doz::net
