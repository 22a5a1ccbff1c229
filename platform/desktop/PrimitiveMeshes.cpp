#include "platform/desktop/PrimitiveMeshes.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <numbers>

namespace doz::desktop {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void Vertex(MeshData& m, glm::vec3 p, glm::vec3 n) {
  m.vertices.insert(m.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}

void Quad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A surface of revolution about y from a profile of (radius, y, normal r, normal y).
struct ProfilePoint {
  float r, y, nr, ny;
};
void Revolve(MeshData& m, const std::vector<ProfilePoint>& profile, int segments) {
  auto base = static_cast<uint32_t>(m.VertexCount());
  for (const auto& p : profile)
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      float c = std::cos(a), si = std::sin(a);
      Vertex(m, {p.r * c, p.y, p.r * si}, glm::normalize(glm::vec3(p.nr * c, p.ny, p.nr * si)));
    }
  auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t i = 0; i + 1 < profile.size(); ++i)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      uint32_t a = base + i * row + s, b = a + 1, c = a + row + 1, d = a + row;
      Quad(m, a, b, c, d);
    }
}

void Disc(MeshData& m, float y, float ny, int segments) {
  auto center = static_cast<uint32_t>(m.VertexCount());
  Vertex(m, {0, y, 0}, {0, ny, 0});
  for (int s = 0; s <= segments; ++s) {
    float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    Vertex(m, {0.5f * std::cos(a), y, 0.5f * std::sin(a)}, {0, ny, 0});
  }
  // The lower disc faces down: the other way round.
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s)
    if (ny > 0)
      m.indices.insert(m.indices.end(), {center, center + 1 + s, center + 2 + s});
    else
      m.indices.insert(m.indices.end(), {center, center + 2 + s, center + 1 + s});
}

// A half sphere of radius 0.5 whose centre is at y = cy, upper or lower.
void AppendCap(std::vector<ProfilePoint>& profile, float cy, bool upper, int rings) {
  for (int i = 0; i <= rings; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rings);
    // Lower cap goes from the pole up to the equator, upper from the equator to the pole.
    float phi = upper ? t * kPi / 2 : -kPi / 2 + t * kPi / 2;
    float r = 0.5f * std::cos(phi), y = 0.5f * std::sin(phi);
    profile.push_back({r, cy + y, std::cos(phi), std::sin(phi)});
  }
}

}  // namespace

MeshData MakeBox() {
  MeshData m;
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (glm::vec3 n : normals) {
    // Two axes across the face.
    glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 v = glm::cross(n, u);
    auto base = static_cast<uint32_t>(m.VertexCount());
    for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
      Vertex(m, 0.5f * (n + c.x * u + c.y * v), n);
    // Wound like every other mesh: clockwise seen from outside, which is the
    // front in the engine's left-handed view.
    Quad(m, base, base + 3, base + 2, base + 1);
  }
  return m;
}

MeshData MakeSphere(int rings, int segments) {
  MeshData m;
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= rings; ++i) {
    float phi = -kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(rings);
    profile.push_back({0.5f * std::cos(phi), 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
  }
  Revolve(m, profile, segments);
  return m;
}

MeshData MakeCylinder(int segments) {
  MeshData m;
  Revolve(m, {{0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 0}}, segments);
  Disc(m, 0.5f, 1, segments);
  Disc(m, -0.5f, -1, segments);
  return m;
}

MeshData MakePlane() {
  MeshData m;
  for (glm::vec2 c : {glm::vec2(-0.5f, -0.5f), glm::vec2(0.5f, -0.5f), glm::vec2(0.5f, 0.5f), glm::vec2(-0.5f, 0.5f)})
    Vertex(m, {c.x, 0, c.y}, {0, 1, 0});
  Quad(m, 0, 1, 2, 3);
  return m;
}

MeshData MakeCapsule(float aspect, int rings, int segments) {
  aspect = std::max(aspect, 1.0f);
  float half = aspect / 2 - 0.5f;  // centre of each cap
  std::vector<ProfilePoint> profile;
  AppendCap(profile, -half, false, rings);
  AppendCap(profile, half, true, rings);
  MeshData m;
  Revolve(m, profile, segments);
  return m;
}

MeshLibrary::MeshLibrary() {
  // Same order as PrimitiveMesh: Box, Capsule (ratio 2, the usual one), Sphere, Cylinder, Plane.
  _meshes.push_back(MakeBox());
  _meshes.push_back(MakeCapsule(2));
  _meshes.push_back(MakeSphere());
  _meshes.push_back(MakeCylinder());
  _meshes.push_back(MakePlane());
  _capsules[16] = 1;
}

MeshData MakeCoil(int turns, int segmentsPerTurn, int tubeSides) {
  MeshData m;
  // A wire of radius `wire` wound on a circle of radius 0.5 - wire, from y -0.5 to 0.5.
  const float wire = 0.07f, radius = 0.5f - wire;
  const int steps = turns * segmentsPerTurn;
  for (int i = 0; i <= steps; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(steps);
    float a = 2 * kPi * static_cast<float>(turns) * t;
    glm::vec3 c(radius * std::cos(a), t - 0.5f, radius * std::sin(a));
    // The frame along the wire: outward, and up across it.
    glm::vec3 outward(std::cos(a), 0, std::sin(a));
    glm::vec3 tangent = glm::normalize(glm::vec3(-radius * std::sin(a) * 2 * kPi * static_cast<float>(turns), 1.0f,
                                                 radius * std::cos(a) * 2 * kPi * static_cast<float>(turns)));
    glm::vec3 across = glm::normalize(glm::cross(tangent, outward));
    for (int k = 0; k <= tubeSides; ++k) {
      float b = 2 * kPi * static_cast<float>(k) / static_cast<float>(tubeSides);
      glm::vec3 n = outward * std::cos(b) + across * std::sin(b);
      Vertex(m, c + n * wire, n);
    }
  }
  auto row = static_cast<uint32_t>(tubeSides + 1);
  for (uint32_t i = 0; i < static_cast<uint32_t>(steps); ++i)
    for (uint32_t k = 0; k < static_cast<uint32_t>(tubeSides); ++k) {
      uint32_t a = i * row + k, b = a + 1, c = a + row + 1, d = a + row;
      Quad(m, a, b, c, d);
    }
  return m;
}

uint32_t MeshLibrary::CoilMesh() {
  if (_coil == UINT32_MAX) {
    _coil = static_cast<uint32_t>(_meshes.size());
    _meshes.push_back(MakeCoil());
  }
  return _coil;
}

MeshLibrary::Choice MeshLibrary::Choose(PrimitiveMesh kind, glm::vec3 size) {
  switch (kind) {
    case PrimitiveMesh::Box: return {0, size};
    case PrimitiveMesh::Sphere: return {2, size};
    case PrimitiveMesh::Cylinder: return {3, size};
    case PrimitiveMesh::Plane: return {4, {size.x, 1, size.z}};
    case PrimitiveMesh::Capsule: {
      float width = std::max(size.x, size.z);
      if (width <= 0) return {1, size};
      // Ratios in eighths, so a few meshes serve every capsule of a match.
      int eighths = std::clamp(static_cast<int>(std::lround(size.y / width * 8)), 8, 80);
      auto it = _capsules.find(eighths);
      uint32_t id;
      if (it != _capsules.end()) {
        id = it->second;
      } else {
        id = static_cast<uint32_t>(_meshes.size());
        _meshes.push_back(MakeCapsule(static_cast<float>(eighths) / 8));
        _capsules[eighths] = id;
      }
      float aspect = static_cast<float>(eighths) / 8;
      return {id, {size.x, size.y / aspect, size.z}};
    }
  }
  return {0, size};
}

}  // namespace doz::desktop
