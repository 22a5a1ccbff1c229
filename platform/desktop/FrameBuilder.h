#pragma once
// The CPU half of drawing a frame: it reads the world (cameras, mesh
// renderers, lights and their world transforms) and writes a draw list —
// what is in view, in which order, with which material and which lamps. It
// decides nothing about the game; it only looks.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/desktop/CharacterFigures.h"
#include "platform/desktop/PrimitiveMeshes.h"
#include "platform/desktop/RenderSettings.h"

namespace doz {
class App;
class MaterialLibrary;
}  // namespace doz

namespace doz::desktop {

struct DrawItem {
  uint32_t mesh = 0;
  glm::mat4 model{1};
  glm::vec4 color{1};
  glm::vec3 emission{0};
  float distance = 0;  // from the eye, for ordering
  int pattern = 0;     // procedural pattern layer (0: smooth)
  float tile = 2;      // metres per repeat of the pattern
  float bump = 1;
  float roughness = 0.8f;
  bool objectSpace = false;  // the pattern follows the object (its mesh scale in texScale)
  glm::vec3 texScale{1};
};

struct LightItem {
  enum Type : int { Point = 0, Spot = 1, Directional = 2 };
  int type = Point;
  glm::vec3 position{0};
  glm::vec3 direction{0, 0, 1};
  glm::vec3 color{1};  // times intensity
  float range = 10;
  float spotCos = -1;  // cosine of half the cone angle
  int shadow = -1;     // its shadow map in FrameData::shadows, -1 none
};

// One shadow map: the depth of what lies between a lamp and the world, seen
// from the lamp (a spot through its cone, a ceiling lamp looking down).
struct ShadowView {
  glm::mat4 viewProj{1};
  std::vector<uint32_t> casters;  // indices into FrameData::casters
};

struct ViewSetup {
  glm::mat4 view{1}, projection{1};
  glm::vec3 position{0}, forward{0, 0, 1};
  float nearPlane = 0.1f, farPlane = 200;
  bool fromScene = false;  // a Camera of the scene (else the overview)
};

struct FrameData {
  ViewSetup view;
  std::vector<DrawItem> opaque;       // by mesh, then near to far
  std::vector<DrawItem> transparent;  // far to near
  std::vector<LightItem> lights;      // the lamps nearest the eye that reach the view
  std::vector<DrawItem> casters;      // opaque things that may throw a shadow (in view or not)
  std::vector<ShadowView> shadows;
  glm::vec3 ambient{0}, fogColor{0};
  float time = 0;  // seconds of game time (the grain moves with it)
  float fogStart = 0, fogEnd = 1;
  size_t considered = 0;  // mesh renderers looked at
  size_t culled = 0;      // of those, outside the view

  void Clear();
};

// Six planes; a box is out when it lies wholly behind one of them.
class Frustum {
 public:
  explicit Frustum(const glm::mat4& viewProjection);
  bool IntersectsBox(glm::vec3 center, glm::vec3 halfExtents) const;
  bool IntersectsSphere(glm::vec3 center, float radius) const;

 private:
  glm::vec4 _planes[6];
};

class FrameBuilder {
 public:
  // Patterns are resolved by name through `patternLayer` (-1: unknown, drawn smooth).
  FrameBuilder(const MaterialLibrary& materials, RenderSettings settings);
  // Fills `out` (its buffers are reused from frame to frame).
  void Build(const App& app, float aspect, FrameData& out);
  MeshLibrary& Meshes() { return _meshes; }
  const CharacterFigures& Figures() const { return _figures; }
  const RenderSettings& Settings() const { return _settings; }
  void SetQuality(RenderQuality q) { _settings.Apply(q); }

  // How bright a lamp is by the failing rule at time t: 0 dead, 1 steady,
  // in between while it flickers. `room` names the lamp's room (its parent),
  // `roomAt` is where that room stands.
  static float LampFactor(const LampRule& rule, std::string_view room, glm::vec3 roomAt, glm::vec3 lampAt, float t);

 private:
  const MaterialLibrary& _materials;
  RenderSettings _settings;
  MeshLibrary _meshes;
  struct Candidate {
    DrawItem item;
    glm::vec3 center, halfExtents;
    bool transparent;
  };
  std::vector<Candidate> _candidates;
  std::vector<LightItem> _lightScratch;
  std::vector<std::pair<glm::vec3, glm::vec3>> _casterBoxes;
  CharacterFigures _figures;
  std::vector<FigurePart> _figureParts;
  std::unordered_set<const MeshRenderer*> _claimed;  // centre, half extents of FrameData::casters
  void PlanShadows(FrameData& out);
};

// The world matrix of a transform (parent chain, translation-rotation-scale).
glm::mat4 WorldMatrix(const class Transform& t);

}  // namespace doz::desktop
