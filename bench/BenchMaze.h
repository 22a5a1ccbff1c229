#pragma once
// The wall grid the world benchmarks stand in: a perfect maze of cells x cells
// (depth-first carving from a seed). walls[y * cells + x][0] is the wall on the
// cell's +x side, [1] the one on its +z side; true where a wall stands.
#include <array>
#include <cstdint>
#include <glm/common.hpp>
#include <glm/vec2.hpp>
#include <vector>

#include "engine/Random.h"

namespace doz::bench {

inline std::vector<std::array<bool, 2>> CarveMaze(int cells, uint64_t seed) {
  SeededRandom rnd(seed);
  std::vector<std::array<bool, 2>> wall(static_cast<size_t>(cells * cells), {true, true});
  std::vector<bool> seen(static_cast<size_t>(cells * cells), false);
  std::vector<glm::ivec2> stack{{0, 0}};
  seen[0] = true;
  while (!stack.empty()) {
    glm::ivec2 c = stack.back();
    glm::ivec2 options[4];
    int n = 0;
    for (glm::ivec2 d : {glm::ivec2(1, 0), glm::ivec2(-1, 0), glm::ivec2(0, 1), glm::ivec2(0, -1)}) {
      glm::ivec2 m = c + d;
      if (m.x >= 0 && m.y >= 0 && m.x < cells && m.y < cells && !seen[m.y * cells + m.x]) options[n++] = m;
    }
    if (n == 0) {
      stack.pop_back();
      continue;
    }
    glm::ivec2 m = options[rnd.Next(0, n)];
    glm::ivec2 lo = glm::min(c, m);
    wall[lo.y * cells + lo.x][m.x != c.x ? 0 : 1] = false;
    seen[m.y * cells + m.x] = true;
    stack.push_back(m);
  }
  return wall;
}

}  // namespace doz::bench
