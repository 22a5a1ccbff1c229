/*
 * Prepares the node grid and search stamps, and turns a finished search's back links into a path.
 */
#include "maze/DungeonPathfinder2D.h"

namespace doz {

DungeonPathfinder2D::DungeonPathfinder2D(Int2 size) : grid(size, Int2{0, 0}) {
  for (int32_t x = 0; x < size.x; ++x)
    for (int32_t y = 0; y < size.y; ++y) grid(x, y).Position = Int2{x, y};
  queue.SetCapacity(static_cast<int32_t>(grid.data.size()));
  closed.assign(grid.data.size(), 0);
}

void DungeonPathfinder2D::ResetNodes() {
  for (Node& node : grid.data) {
    node.Previous = nullptr;
    node.Cost = std::numeric_limits<float>::infinity();
    node.Search = 0;
  }
  std::fill(closed.begin(), closed.end(), 0u);
  // Stamps are now 0, so the current search must differ: left at 0 after wrapping, every cell
  // would read as closed.
  _search = 1;
}

void DungeonPathfinder2D::ReconstructPath(const Node& node, std::vector<Int2>& path) {
  path.clear();
  for (const Node* n = &node; n; n = n->Previous) path.push_back(n->Position);
  std::reverse(path.begin(), path.end());
}

}  // namespace doz
