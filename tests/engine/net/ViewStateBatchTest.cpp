// Several views' states in one state message: the layout and its bad forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/net/ViewStateBatch.h"

namespace doz::test {
namespace {

using net::ViewStateEntry;

// Bytes count up from the seed and wrap at 256: seed 254 gives 254, 255, 0. Shifted or swapped
// bytes therefore show up in a comparison.
rooms::Bytes Filled(size_t n, uint8_t seed) {
  rooms::Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i);
  return b;
}

// Writes the id in the machine's own byte order, which the reader must share for the fault texts
// below to name the same number.
rooms::Bytes RawId(int32_t id) {
  rooms::Bytes b(4);
  std::memcpy(b.data(), &id, 4);
  return b;
}

rooms::Bytes Cat(std::initializer_list<rooms::Bytes> parts) {
  rooms::Bytes out;
  for (const rooms::Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Empty states, one-byte and two-byte lengths, in order; the cost is what was appended.
TEST(ViewStateBatch, EntriesComeBackInOrderWithTheirBytes) {
  // Lengths carry seven bits per byte, so 127 is the last to fit one byte, and 128 needs two
  // (0x80, 0x01).
  std::vector<std::pair<ViewId, rooms::Bytes>> views = {
      {100001, Filled(28, 1)}, {5, {}}, {200007, Filled(127, 9)}, {200008, Filled(128, 3)}, {300001, Filled(5000, 7)}};
  rooms::Bytes batch;
  size_t cost = 0;
  for (auto& [id, state] : views) {
    net::AppendViewState(batch, id, state);
    cost += net::ViewStateEntryBytes(state.size());
    // Checked after every append, so a wrong cost is caught at the entry that causes it.
    EXPECT_EQ(batch.size(), cost);
  }
  std::vector<ViewStateEntry> entries;
  ASSERT_TRUE(net::ReadViewStates(batch, entries).Ok());
  ASSERT_EQ(entries.size(), views.size());
  for (size_t i = 0; i < views.size(); ++i) {
    EXPECT_EQ(entries[i].id, views[i].first);
    EXPECT_EQ(rooms::Bytes(entries[i].state.begin(), entries[i].state.end()), views[i].second) << "entry " << i;
  }
}

TEST(ViewStateBatch, AMalformedBatchFailsWholeWithItsFault) {
  rooms::Bytes good;
  net::AppendViewState(good, 100001, Filled(28, 1));
  struct Case {
    const char* what;
    rooms::Bytes batch;
    const char* fault;
  };
  // The length FF FF FF FF 0F holds 4 x 7 + 4 = 32 one bits, which is 4294967295. In the case
  // before it the fifth byte still has its top bit set and asks for a sixth, which is refused.
  std::vector<Case> cases = {
      {"empty", {}, "no view in it"},
      {"a good entry, then half an id", Cat({good, {1, 2, 3}}), "entry 1: truncated view id"},
      {"an id without a length", Cat({good, RawId(100002)}), "entry 1 (view 100002): truncated length"},
      {"a length that runs past the end", Cat({good, RawId(100002), {10, 1, 2}}),
       "entry 1 (view 100002): 10 state bytes, 2 left"},
      {"a length past 32 bits", Cat({RawId(100002), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}}),
       "entry 0 (view 100002): length runs over 5 bytes"},
      {"a huge length", Cat({RawId(7), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}), "entry 0 (view 7): 4294967295 state bytes"},
      {"view id 0", Cat({good, RawId(0), {0}}), "entry 1: view id 0 is not a view"},
      {"a negative view id", Cat({RawId(-3), {0}}), "entry 0: view id -3 is not a view"},
  };
  for (const Case& c : cases) {
    // Starts with a leftover entry, so the check for emptiness also proves that a failed read
    // clears what the caller passed in.
    std::vector<ViewStateEntry> entries{{1, {}}};
    Result<void> read = net::ReadViewStates(c.batch, entries);
    ASSERT_FALSE(read.Ok()) << c.what;
    // A substring match, so the message may say more than the fault.
    EXPECT_NE(read.Error().find(c.fault), std::string::npos) << c.what << ": " << read.Error();
    EXPECT_TRUE(entries.empty()) << c.what << ": part of a bad batch was kept";
  }
}

}  // namespace
}  // namespace doz::test
