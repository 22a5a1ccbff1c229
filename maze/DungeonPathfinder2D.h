#pragma once
// Best-first search over the maze grid for hallway routes. One path finder
// and its node grid serve every route of a generation: nodes are reset, not
// reallocated, before each search.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/Types.h"
#include "maze/Grid2D.h"
#include "maze/PriorityQueue.h"

namespace doz {

class DungeonPathfinder2D {
 public:
  struct Node {
    Int2 Position{0, 0};
    Node* Previous = nullptr;  // where the best known route came from
    float Cost = std::numeric_limits<float>::infinity();
    // The search that last reset this node; an older one reads as reset.
    uint32_t Search = 0;
  };

  struct PathCost {
    bool traversable = false;
    float cost = 0;
  };

  // Examined in this order.
  static constexpr std::array<Int2, 4> neighbors{Int2{1, 0}, Int2{-1, 0}, Int2{0, 1}, Int2{0, -1}};

  explicit DungeonPathfinder2D(Int2 size);
  Int2 Size() const { return grid.Size; }

  // Fills path with the cells from start to end, both included, and returns
  // true; false (path emptied) when end cannot be reached or either end lies
  // outside the grid. costFunction(const Node& from, const Node& to) gives the
  // PathCost of stepping from a node to its neighbour.
  template <class CostFunction>
  bool FindPath(Int2 start, Int2 end, CostFunction&& costFunction, std::vector<Int2>& path);

  // Resets every node at once. FindPath resets lazily instead: a node counts
  // as reset until the search first touches it, which keeps a search's cost
  // to the cells it reaches.
  void ResetNodes();
  // Follows Previous back to the start; path runs from the start to node.
  void ReconstructPath(const Node& node, std::vector<Int2>& path);

 private:
  Node& Touch(int32_t index) {
    Node& node = grid.data[static_cast<size_t>(index)];
    if (node.Search != _search) {
      node.Search = _search;
      node.Previous = nullptr;
      node.Cost = std::numeric_limits<float>::infinity();
    }
    return node;
  }
  bool IsClosed(int32_t index) const { return closed[static_cast<size_t>(index)] == _search; }

  Grid2D<Node> grid;
  PriorityQueue queue;
  std::vector<uint32_t> closed;  // by node index: the search that closed it
  uint32_t _search = 0;
};

template <class CostFunction>
bool DungeonPathfinder2D::FindPath(Int2 start, Int2 end, CostFunction&& costFunction, std::vector<Int2>& path) {
  path.clear();
  if (!grid.InBounds(start) || !grid.InBounds(end)) return false;
  if (++_search == 0) ResetNodes();  // the stamps wrapped around
  queue.Clear();

  Touch(grid.GetIndex(start)).Cost = 0;
  queue.Enqueue(grid.GetIndex(start), 0);

  while (!queue.Empty()) {
    int32_t index = queue.Dequeue();
    closed[static_cast<size_t>(index)] = _search;
    Node& node = grid.data[static_cast<size_t>(index)];
    if (node.Position == end) {
      ReconstructPath(node, path);
      return true;
    }
    for (Int2 offset : neighbors) {
      Int2 cell = node.Position + offset;
      if (!grid.InBounds(cell)) continue;
      int32_t neighbourIndex = grid.GetIndex(cell);
      if (IsClosed(neighbourIndex)) continue;
      Node& neighbour = Touch(neighbourIndex);
      PathCost pathCost = costFunction(static_cast<const Node&>(node), static_cast<const Node&>(neighbour));
      if (!pathCost.traversable) continue;
      float newCost = node.Cost + pathCost.cost;
      if (newCost < neighbour.Cost) {
        neighbour.Previous = &node;
        neighbour.Cost = newCost;
        if (queue.Contains(neighbourIndex))
          queue.UpdatePriority(neighbourIndex, newCost);
        else
          queue.Enqueue(neighbourIndex, newCost);
      }
    }
  }
  return false;
}

}  // namespace doz
