/*
 * Answers nearest-hit ray queries against axis-aligned boxes through a grid over x and z. Adding
 * or removing a box only marks the grid dirty, and the next ray rebuilds it. A ray tests the large
 * boxes first, is clipped to the grid, then walks its cells in order of distance, and each hit
 * shortens the rest of the search. The grid and the per-ray stamps are mutable state written from
 * const methods, so two threads must not cast rays on one grid at the same time.
 */
#include "engine/physics/StaticGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace doz {
namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
// A box over more cells than this is tested on every ray instead of being binned.
constexpr int kLargeCells = 64;
// The grid never grows past this many cells; the cell size grows instead.
constexpr long kMaxCells = 1 << 20;
}  // namespace

// Ids are indices into _boxes, and the id freed last is reused first. An id must not be kept after
// Remove, since it may soon name another box.
int StaticGrid::Add(const Box& box) {
  _dirty = true;
  if (!_free.empty()) {
    int id = _free.back();
    _free.pop_back();
    _boxes[static_cast<size_t>(id)] = box;
    _alive[static_cast<size_t>(id)] = 1;
    return id;
  }
  _boxes.push_back(box);
  _alive.push_back(1);
  return static_cast<int>(_boxes.size()) - 1;
}

void StaticGrid::Remove(int id) {
  // Ignoring an unknown or already removed id keeps it from entering _free twice, which would hand
  // one slot to two boxes.
  if (id < 0 || static_cast<size_t>(id) >= _boxes.size() || !_alive[static_cast<size_t>(id)]) return;
  _alive[static_cast<size_t>(id)] = 0;
  _free.push_back(id);
  _dirty = true;
}

void StaticGrid::Build() const {
  _dirty = false;
  _cellStart.clear();
  _cellItems.clear();
  _large.clear();
  // Stamp 0 means not yet tested; the first ray after a build uses 1.
  _stamp.assign(_boxes.size(), 0);
  _query = 0;
  float x0 = kInf, z0 = kInf, x1 = -kInf, z1 = -kInf;
  for (size_t i = 0; i < _boxes.size(); ++i) {
    if (!_alive[i]) continue;
    x0 = std::min(x0, _boxes[i].min.x);
    z0 = std::min(z0, _boxes[i].min.z);
    x1 = std::max(x1, _boxes[i].max.x);
    z1 = std::max(z1, _boxes[i].max.z);
  }
  // The bounds stay inverted only when no box is alive. _nx = 0 then tells Raycast to stop before
  // it touches the empty cell arrays.
  if (x0 > x1) {
    _nx = _nz = 0;
    return;
  }
  float cs = _cellSize;
  auto dims = [&] {
    _nx = std::max(1, static_cast<int>(std::ceil((x1 - x0) / cs)));
    _nz = std::max(1, static_cast<int>(std::ceil((z1 - z0) / cs)));
  };
  dims();
  // Doubling the cell size cuts the count to about a quarter: 4000 by 4000 units at size 2 needs
  // 4,000,000 cells, at size 4 only 1,000,000, which fits.
  while (static_cast<long>(_nx) * _nz > kMaxCells) {
    cs *= 2;
    dims();
  }
  _effectiveCell = cs;
  _x0 = x0;
  _z0 = z0;
  // The clamp matters at the far edge: with a width of 10 and cells of 2 there are 5 columns, but
  // a box ending at 10 gives column 5 and must go into column 4.
  auto range = [&](const Box& b, int& ax, int& az, int& bx, int& bz) {
    ax = std::clamp(static_cast<int>(std::floor((b.min.x - x0) / cs)), 0, _nx - 1);
    bx = std::clamp(static_cast<int>(std::floor((b.max.x - x0) / cs)), 0, _nx - 1);
    az = std::clamp(static_cast<int>(std::floor((b.min.z - z0) / cs)), 0, _nz - 1);
    bz = std::clamp(static_cast<int>(std::floor((b.max.z - z0) / cs)), 0, _nz - 1);
  };
  std::vector<int> counts(static_cast<size_t>(_nx) * _nz + 1, 0);
  for (size_t i = 0; i < _boxes.size(); ++i) {
    if (!_alive[i]) continue;
    int ax, az, bx, bz;
    range(_boxes[i], ax, az, bx, bz);
    if ((bx - ax + 1) * (bz - az + 1) > kLargeCells) {
      _large.push_back(static_cast<int>(i));
      continue;
    }
    for (int z = az; z <= bz; ++z)
      for (int x = ax; x <= bx; ++x) ++counts[static_cast<size_t>(z * _nx + x)];
  }
  // Turns counts into offsets, so the items of cell c are _cellItems[_cellStart[c]] up to
  // _cellStart[c + 1]. Counts of 2, 0, 1 give starts 0, 2, 2, 3; the extra last entry lets the
  // final cell be read the same way.
  _cellStart.assign(counts.size(), 0);
  int sum = 0;
  for (size_t c = 0; c + 1 < counts.size(); ++c) {
    _cellStart[c] = sum;
    sum += counts[c];
  }
  _cellStart.back() = sum;
  _cellItems.assign(static_cast<size_t>(sum), -1);
  // A moving write position for each cell, copied so that _cellStart itself keeps the beginnings.
  std::vector<int> fill(_cellStart.begin(), _cellStart.end() - 1);
  for (size_t i = 0; i < _boxes.size(); ++i) {
    if (!_alive[i]) continue;
    int ax, az, bx, bz;
    range(_boxes[i], ax, az, bx, bz);
    // Must be the same test as in the counting pass, or the items would overrun the room counted
    // for their cells.
    if ((bx - ax + 1) * (bz - az + 1) > kLargeCells) continue;
    for (int z = az; z <= bz; ++z)
      for (int x = ax; x <= bx; ++x)
        _cellItems[static_cast<size_t>(fill[static_cast<size_t>(z * _nx + x)]++)] = static_cast<int>(i);
  }
}

// Slab test: the ray is inside the box between the latest entry and the earliest exit over the
// three axes. From x = 0 along +x, a box from 3 to 5 gives distance 3 and normal x of -1. The hit
// is written only on success, so a miss leaves an earlier one intact.
bool StaticGrid::TestBox(int id, glm::vec3 o, glm::vec3 inv, float tMax, uint32_t mask, Hit& hit) const {
  const Box& b = _boxes[static_cast<size_t>(id)];
  if (!(b.layerBit & mask)) return false;
  float tNear = -kInf, tFar = kInf;
  int axis = 0;
  for (int a = 0; a < 3; ++a) {
    // A zero direction component has an infinite inverse. An origin strictly between the planes
    // then gives -inf and +inf, which limits nothing; one exactly on a plane gives 0 * inf, a NaN,
    // handled below.
    float t1 = (b.min[a] - o[a]) * inv[a];
    float t2 = (b.max[a] - o[a]) * inv[a];
    if (std::isnan(t1) || std::isnan(t2)) {
      // The ray runs inside this slab's plane: in or out for its whole length.
      if (o[a] < b.min[a] || o[a] > b.max[a]) return false;
      continue;
    }
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tNear) {
      tNear = t1;
      axis = a;
    }
    tFar = std::min(tFar, t2);
    if (tNear > tFar) return false;
  }
  // A ray that starts inside a box does not hit it.
  if (tNear < 0 || tNear > tMax) return false;
  hit.box = id;
  hit.distance = tNear;
  hit.normal = glm::vec3(0);
  hit.normal[axis] = inv[axis] > 0 ? -1.0f : 1.0f;
  return true;
}

bool StaticGrid::Raycast(glm::vec3 o, glm::vec3 d, float maxDistance, uint32_t mask, Hit& hit) const {
  if (_dirty) Build();
  if (_nx == 0) return false;
  glm::vec3 inv(1.0f / d.x, 1.0f / d.y, 1.0f / d.z);
  float best = maxDistance;
  bool found = false;
  // A new number per ray makes old stamps stale without clearing them. When the counter wraps to 0
  // they are cleared once, so that no old stamp can match a new number.
  if (++_query == 0) {
    std::fill(_stamp.begin(), _stamp.end(), 0u);
    _query = 1;
  }
  for (int id : _large)
    if (TestBox(id, o, inv, best, mask, hit)) {
      best = hit.distance;
      found = true;
    }

  const float cs = _effectiveCell;
  const float gx1 = _x0 + _nx * cs, gz1 = _z0 + _nz * cs;
  // Clip the ray to the grid's ground rectangle.
  float tEnter = 0, tExit = best;
  auto clip = [&](float origin, float invDir, float lo, float hi) {
    if (std::isinf(invDir)) return origin >= lo && origin <= hi;
    float t1 = (lo - origin) * invDir, t2 = (hi - origin) * invDir;
    if (t1 > t2) std::swap(t1, t2);
    tEnter = std::max(tEnter, t1);
    tExit = std::min(tExit, t2);
    return tEnter <= tExit;
  };
  if (!clip(o.x, inv.x, _x0, gx1) || !clip(o.z, inv.z, _z0, gz1)) return found;

  glm::vec3 p = o + d * tEnter;
  int ix = std::clamp(static_cast<int>(std::floor((p.x - _x0) / cs)), 0, _nx - 1);
  int iz = std::clamp(static_cast<int>(std::floor((p.z - _z0) / cs)), 0, _nz - 1);
  int stepX = d.x > 0 ? 1 : -1, stepZ = d.z > 0 ? 1 : -1;
  float tDeltaX = std::isinf(inv.x) ? kInf : cs * std::abs(inv.x);
  float tDeltaZ = std::isinf(inv.z) ? kInf : cs * std::abs(inv.z);
  // Distance along the ray, from its origin, to the next cell border in x. With cells of 2 from x0
  // = 0, an origin at x = 1 and d.x = 0.5, the first border is at distance 2 and the next ones
  // follow every 4. A ray without x movement gets infinity and never steps in x.
  float tMaxX = std::isinf(inv.x) ? kInf : ((_x0 + (ix + (stepX > 0 ? 1 : 0)) * cs) - o.x) * inv.x;
  float tMaxZ = std::isinf(inv.z) ? kInf : ((_z0 + (iz + (stepZ > 0 ? 1 : 0)) * cs) - o.z) * inv.z;
  Hit h;
  for (;;) {
    size_t cell = static_cast<size_t>(iz * _nx + ix);
    for (int k = _cellStart[cell]; k < _cellStart[cell + 1]; ++k) {
      int id = _cellItems[static_cast<size_t>(k)];
      // A box lies in every cell it covers, so the stamp keeps it from being tested again in the
      // next one.
      if (_stamp[static_cast<size_t>(id)] == _query) continue;
      _stamp[static_cast<size_t>(id)] = _query;
      // The box may be hit beyond this cell, so a later cell can still hold a nearer one; the walk
      // goes on until a cell ends at or past best.
      if (TestBox(id, o, inv, best, mask, h)) {
        hit = h;
        best = h.distance;
        found = true;
      }
    }
    float cellExit = std::min(tMaxX, tMaxZ);
    // Nothing in a later cell can be nearer than what this cell already gave.
    if (cellExit >= best || cellExit > tExit) break;
    if (tMaxX < tMaxZ) {
      ix += stepX;
      tMaxX += tDeltaX;
      if (ix < 0 || ix >= _nx) break;
    } else {
      iz += stepZ;
      tMaxZ += tDeltaZ;
      if (iz < 0 || iz >= _nz) break;
    }
  }
  return found;
}

}  // namespace doz
