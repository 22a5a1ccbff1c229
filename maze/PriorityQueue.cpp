/*
 * Keeps two structures in step: the heap of keyed entries and the table of each item's heap index.
 * Entries move within the heap through Place, which writes both, so UpdatePriority can go straight
 * to an item and sift it from there.
 */
#include "maze/PriorityQueue.h"

#include <algorithm>
#include <bit>

namespace doz {

namespace {
constexpr size_t kArity = 4;
}

// For example, 1.0f maps to 0xBF800000 and -1.0f to 0x407FFFFF, so -1 sorts first.
uint64_t PriorityQueue::MakeKey(float priority, uint32_t order) {
  if (priority == 0.0f) priority = 0.0f;  // -0 sorts with +0
  uint32_t bits = std::bit_cast<uint32_t>(priority);
  // Negative floats reversed below the positive ones: integer order is float order.
  bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
  return (uint64_t(bits) << 32) | order;
}

// Undoes MakeKey's mapping: a set top bit marks a non-negative value. The item must be queued,
// since its slot is used as an index unchecked.
float PriorityQueue::Priority(int32_t item) const {
  uint32_t bits = static_cast<uint32_t>(_heap[static_cast<size_t>(_slot[static_cast<size_t>(item)])].key >> 32);
  bits = (bits & 0x80000000u) ? (bits & 0x7FFFFFFFu) : ~bits;
  return std::bit_cast<float>(bits);
}

void PriorityQueue::SetCapacity(int32_t capacity) {
  _heap.clear();
  _slot.assign(static_cast<size_t>(capacity > 0 ? capacity : 0), -1);
  _nextOrder = 0;
}

// Resets only the slots of queued items, so the cost follows the count and not the capacity.
void PriorityQueue::Clear() {
  for (const Entry& e : _heap) _slot[static_cast<size_t>(e.item)] = -1;
  _heap.clear();
  _nextOrder = 0;
}

void PriorityQueue::Place(size_t index, const Entry& entry) {
  _heap[index] = entry;
  _slot[static_cast<size_t>(entry.item)] = static_cast<int32_t>(index);
}

void PriorityQueue::SiftUp(size_t index) {
  Entry entry = _heap[index];
  while (index > 0) {
    size_t parent = (index - 1) / kArity;
    if (!Before(entry, _heap[parent])) break;
    Place(index, _heap[parent]);
    index = parent;
  }
  // Needed even when nothing moved: this is what records the slot of a newly queued item.
  Place(index, entry);
}

void PriorityQueue::SiftDown(size_t index) {
  Entry entry = _heap[index];
  size_t n = _heap.size();
  for (;;) {
    // Children of i are 4i + 1 to 4i + 4: node 2 has 9 to 12, and (12 - 1) / 4 leads back to 2.
    size_t first = kArity * index + 1;
    if (first >= n) break;
    size_t child = first, last = std::min(first + kArity, n);
    for (size_t c = first + 1; c < last; ++c)
      if (Before(_heap[c], _heap[child])) child = c;
    if (!Before(_heap[child], entry)) break;
    Place(index, _heap[child]);
    index = child;
  }
  Place(index, entry);
}

void PriorityQueue::Enqueue(int32_t item, float priority) {
  _heap.push_back({MakeKey(priority, _nextOrder++), item});
  SiftUp(_heap.size() - 1);
}

int32_t PriorityQueue::Dequeue() {
  int32_t item = _heap.front().item;
  _slot[static_cast<size_t>(item)] = -1;
  Entry last = _heap.back();
  _heap.pop_back();
  // When the removed item was the only one, last is that same item and must not be put back.
  if (!_heap.empty()) {
    _heap.front() = last;
    SiftDown(0);
  }
  return item;
}

void PriorityQueue::UpdatePriority(int32_t item, float priority) {
  auto index = static_cast<size_t>(_slot[static_cast<size_t>(item)]);
  uint64_t old = _heap[index].key;
  _heap[index].key = MakeKey(priority, static_cast<uint32_t>(old));  // keeps its queue order
  if (_heap[index].key < old)
    SiftUp(index);
  else
    SiftDown(index);
}

}  // namespace doz
