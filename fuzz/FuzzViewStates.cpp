// The combined state of several views, as a state message carries it.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/net/ViewStateBatch.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  std::vector<doz::net::ViewStateEntry> entries;
  doz::Result<void> read = doz::net::ReadViewStates(in, entries);
  if (!read) {
    Check(entries.empty() && !read.Error().empty());
    return 0;
  }
  // Every entry lies inside the input, and what reads writes back to entries that read the same.
  rooms::Bytes again;
  for (const auto& e : entries) {
    Check(e.id > 0 && e.state.data() >= data && e.state.data() + e.state.size() <= data + size);
    doz::net::AppendViewState(again, e.id, e.state);
  }
  Check(again.size() <= size);
  std::vector<doz::net::ViewStateEntry> back;
  Check(doz::net::ReadViewStates(again, back).Ok() && back.size() == entries.size());
  for (size_t i = 0; i < back.size(); ++i)
    Check(back[i].id == entries[i].id &&
          std::equal(back[i].state.begin(), back[i].state.end(), entries[i].state.begin(), entries[i].state.end()));
  return 0;
}
