#pragma once
// The few meshes the game is drawn with, made once on the CPU: a unit box, a
// sphere, a cylinder and a plane (1 wide, 1 high, 1 deep, centred on the
// origin; the plane lies in x-z facing up), and capsules, whose round ends
// must not stretch, so one mesh per height-to-width ratio.
#include <cstdint>
#include <glm/vec3.hpp>
#include <map>
#include <vector>

#include "engine/render/MeshRenderer.h"

namespace doz::desktop {

struct MeshData {
  // Interleaved position (3 floats) and normal (3 floats).
  std::vector<float> vertices;
  std::vector<uint32_t> indices;
  size_t VertexCount() const { return vertices.size() / 6; }
};

MeshData MakeBox();
MeshData MakeSphere(int rings = 12, int segments = 16);
MeshData MakeCylinder(int segments = 16);
MeshData MakePlane();
// Diameter 1, total height `aspect` (at least 1: shorter is a sphere).
MeshData MakeCapsule(float aspect, int rings = 6, int segments = 16);
// A spring: a wire wound `turns` times on a cylinder of diameter 1 and height 1.
// Stretched along y its turns draw apart, as a spring's do.
MeshData MakeCoil(int turns = 8, int segmentsPerTurn = 14, int tubeSides = 6);

// Mesh ids for what MeshRenderers ask for, and the scale that fits the mesh
// to the asked size. Ids are dense from 0, stable for the library's life.
class MeshLibrary {
 public:
  MeshLibrary();
  struct Choice {
    uint32_t mesh;
    glm::vec3 scale;
  };
  Choice Choose(PrimitiveMesh kind, glm::vec3 size);
  // The spring mesh (made on first use), fitted like a cylinder.
  uint32_t CoilMesh();
  const MeshData& Mesh(uint32_t id) const { return _meshes[id]; }
  size_t MeshCount() const { return _meshes.size(); }

 private:
  std::vector<MeshData> _meshes;
  std::map<int, uint32_t> _capsules;  // ratio in eighths -> mesh id
  uint32_t _coil = UINT32_MAX;
};

}  // namespace doz::desktop
