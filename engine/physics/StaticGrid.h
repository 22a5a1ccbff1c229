#pragma once
// The fast path for rays through static geometry. Axis-aligned static boxes
// (the maze's walls and floors) are binned into a uniform grid on the ground
// plane; a ray walks the grid cell by cell (2D DDA) and tests only the boxes of
// the cells it crosses, stopping at the first cell that ends beyond its
// nearest hit. Bullet's broadphase ray test instead visits every tree node
// along the whole ray, which costs several times more in a wall-dense maze.
// Boxes that span many cells (floors) sit in a short list tested per ray.
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

namespace doz {

class StaticGrid {
 public:
  struct Box {
    glm::vec3 min, max;
    uint32_t layerBit;
    void* owner;
  };
  struct Hit {
    int box = -1;
    float distance = 0;
    glm::vec3 normal{0};
  };

  explicit StaticGrid(float cellSize = 2.0f) : _cellSize(cellSize) {}
  // Returns the id of the box (stable until it is removed).
  int Add(const Box& box);
  void Remove(int id);
  const Box& Get(int id) const { return _boxes[static_cast<size_t>(id)]; }
  size_t Count() const { return _boxes.size() - _free.size(); }

  // Nearest box hit by the segment origin + dir * [0, maxDistance] (dir unit)
  // whose layer bit is in mask. False when none.
  bool Raycast(glm::vec3 origin, glm::vec3 dir, float maxDistance, uint32_t mask, Hit& hit) const;

 private:
  void Build() const;
  bool TestBox(int id, glm::vec3 origin, glm::vec3 invDir, float tMax, uint32_t mask, Hit& hit) const;

  float _cellSize;
  std::vector<Box> _boxes;
  std::vector<uint8_t> _alive;
  std::vector<int> _free;
  // Built lazily on the first query after a change.
  mutable bool _dirty = true;
  mutable int _nx = 0, _nz = 0;
  mutable float _x0 = 0, _z0 = 0, _effectiveCell = 1;
  mutable std::vector<int> _cellStart;
  mutable std::vector<int> _cellItems;
  mutable std::vector<int> _large;
  mutable std::vector<uint32_t> _stamp;
  mutable uint32_t _query = 0;
};

}  // namespace doz
