#pragma once
// Several views' states in one state message. Each send tick a client sends
// one message carrying every view it controls whose state changed, instead of
// one message per view: per view its id (int32), its state's length (base-128
// varint) and the state's bytes, in order.
//
// The message's own view id is the first entry's: the server checks that the
// sender controls that one, and the receiver checks the others itself.
#include <cstddef>
#include <span>
#include <vector>

#include "common/Result.h"
#include "common/Types.h"
#include "rooms/Value.h"

namespace doz::net {

struct ViewStateEntry {
  ViewId id = kNoView;
  std::span<const uint8_t> state;
};

// What one entry of `stateBytes` costs in a batch.
size_t ViewStateEntryBytes(size_t stateBytes);

// Appends one view's state to a batch.
void AppendViewState(rooms::Bytes& batch, ViewId id, std::span<const uint8_t> state);

// The entries of a batch, in order, pointing into `batch`. Fails, naming the
// fault, on an empty batch, a truncated id or length, a length that runs past
// the end or a non-positive view id; `out` is then cleared, so a bad batch is
// never applied in part.
Result<void> ReadViewStates(std::span<const uint8_t> batch, std::vector<ViewStateEntry>& out);

}  // namespace doz::net
