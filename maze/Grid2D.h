#pragma once
// A dense grid of values, row after row: cell (x, y) lives at x + Size.x * y.
// The indexer adds Offset before looking up; the maze always uses (0, 0).
#include <cstdint>
#include <vector>

#include "common/Types.h"

namespace doz {

template <class T>
class Grid2D {
 public:
  Grid2D() = default;
  Grid2D(Int2 size, Int2 offset) { Reset(size, offset); }

  // Makes the grid anew with every cell at T's zero value, keeping the storage
  // when it is large enough, so one generation after another does not allocate.
  void Reset(Int2 size, Int2 offset) {
    Size = size;
    Offset = offset;
    data.assign(static_cast<size_t>(size.x > 0 && size.y > 0 ? size.x * size.y : 0), T{});
  }

  int32_t GetIndex(Int2 pos) const { return pos.x + Size.x * pos.y; }
  Int2 GetPosition(int32_t index) const { return {index % Size.x, index / Size.x}; }
  bool InBounds(Int2 pos) const {
    return pos.x + Offset.x >= 0 && pos.x + Offset.x < Size.x && pos.y + Offset.y >= 0 && pos.y + Offset.y < Size.y;
  }

  // A position outside the grid is the caller's fault (check InBounds first).
  T& operator[](Int2 pos) { return data[GetIndex(pos + Offset)]; }
  const T& operator[](Int2 pos) const { return data[GetIndex(pos + Offset)]; }
  T& operator()(int32_t x, int32_t y) { return (*this)[Int2{x, y}]; }
  const T& operator()(int32_t x, int32_t y) const { return (*this)[Int2{x, y}]; }

  std::vector<T> data;
  Int2 Size{0, 0};
  Int2 Offset{0, 0};
};

}  // namespace doz
