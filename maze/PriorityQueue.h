#pragma once
// A min-priority queue of dense integer items [0, capacity) with float
// priorities, as the hallway path finder needs it: the lowest priority comes
// out first, equal priorities in the order they were queued, and changing a
// queued item's priority keeps its place in that order. A binary heap keyed
// by (priority, queue order) with each item's heap slot for the membership
// test and the update. The key packs both into one integer (the float's bits
// mapped to an order-preserving integer, then the queue order) so that one
// comparison decides; the heap is 4-ary, which halves its depth.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace doz {

class PriorityQueue {
 public:
  explicit PriorityQueue(int32_t capacity = 0) { SetCapacity(capacity); }

  // Empties the queue and accepts items [0, capacity).
  void SetCapacity(int32_t capacity);
  int32_t Capacity() const { return static_cast<int32_t>(_slot.size()); }
  void Clear();
  bool Empty() const { return _heap.empty(); }
  int32_t Count() const { return static_cast<int32_t>(_heap.size()); }
  bool Contains(int32_t item) const { return _slot[static_cast<size_t>(item)] >= 0; }

  // The item must not be queued yet.
  void Enqueue(int32_t item, float priority);
  // The queue must not be empty.
  int32_t Dequeue();
  // The item must be queued; it keeps its place among equal priorities.
  void UpdatePriority(int32_t item, float priority);
  float Priority(int32_t item) const;

 private:
  struct Entry {
    uint64_t key;  // priority bits, then queue order
    int32_t item;
  };
  static uint64_t MakeKey(float priority, uint32_t order);
  static bool Before(const Entry& a, const Entry& b) { return a.key < b.key; }
  void Place(size_t index, const Entry& entry);
  void SiftUp(size_t index);
  void SiftDown(size_t index);

  std::vector<Entry> _heap;
  std::vector<int32_t> _slot;  // heap index of each item, -1 when not queued
  uint32_t _nextOrder = 0;
};

}  // namespace doz
