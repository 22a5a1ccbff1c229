#pragma once
// Draws a frame's draw list with OpenGL 3.3 core: the primitive meshes in
// GPU buffers; shadow maps for the lamps the frame names (a depth pass per
// lamp into one layered depth texture); the lit pass into an offscreen
// picture at the quality level's scale (lamps with shadows, the procedural
// patterns' colour, relief and roughness, a dim ambient, fog); then the
// post-process onto the window (exposure, filmic tone mapping, vignette,
// film grain, the display curve).
#include <cstdint>
#include <memory>
#include <vector>

#include "common/Result.h"
#include "platform/desktop/FrameBuilder.h"
#include "platform/desktop/Shaders.h"

namespace doz::desktop {

class GlRenderer {
 public:
  // Needs a current OpenGL 3.3 context. `patternSize` is the side of each
  // procedural pattern (a power of two).
  static Result<std::unique_ptr<GlRenderer>> Create(int patternSize = 256,
                                                    GlslDialect dialect = GlslDialect::Desktop330);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Clears to the fog colour and draws the frame into a viewport of w x h pixels.
  void Draw(const FrameData& frame, const MeshLibrary& meshes, const RenderSettings& settings, int width, int height);
  size_t DrawCalls() const { return _drawCalls; }

  static constexpr int kMaxLights = 16;
  static constexpr int kMaxShadows = 4;

 private:
  GlRenderer() = default;
  void Upload(const MeshLibrary& meshes);
  void UploadPatterns(int size);
  void EnsureShadowMaps(int size);
  void EnsureScene(int width, int height);
  void DrawShadows(const FrameData& frame, const RenderSettings& settings);
  void DrawLit(const FrameData& frame, const RenderSettings& settings, int width, int height);
  void DrawPost(const FrameData& frame, const RenderSettings& settings, int width, int height);
  struct GpuMesh {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    int32_t count = 0;
  };
  std::vector<GpuMesh> _meshes;
  uint32_t _program = 0, _depthProgram = 0, _postProgram = 0;
  struct Uniforms {
    int32_t model, normal, viewProj, color, emission, ambient, eye, fogColor, fogRange, lightCount, lightType, lightPos,
        lightDir, lightColor, lightRange, lightCos, lightShadow, pattern, objectSpace, texScale, tile, bump, roughness,
        albedo, surface, shadow, shadowMat, shadowBias, shadowTexel, softShadows;
  } _u{};
  struct DepthUniforms {
    int32_t model, viewProj;
  } _du{};
  struct PostUniforms {
    int32_t scene, exposure, gamma, vignette, grain, time, resolution;
  } _pu{};
  uint32_t _albedoArray = 0, _surfaceArray = 0;
  uint32_t _shadowArray = 0, _shadowFbo = 0;
  int _shadowSize = 0;
  uint32_t _sceneFbo = 0, _sceneColor = 0, _sceneDepth = 0;
  int _sceneW = 0, _sceneH = 0;
  uint32_t _emptyVao = 0;
  size_t _drawCalls = 0;
};

}  // namespace doz::desktop
