#pragma once
// Draws a frame's draw list with OpenGL 3.3 core: the primitive meshes in
// GPU buffers, one shader with per-material colour, emission and alpha, a
// handful of point, spot and directional lights, a dim ambient and fog.
#include <cstdint>
#include <vector>

#include "common/Result.h"
#include "platform/desktop/FrameBuilder.h"

namespace doz::desktop {

class GlRenderer {
 public:
  // Needs a current OpenGL 3.3 context.
  static Result<std::unique_ptr<GlRenderer>> Create();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Clears to the fog colour and draws the frame into a viewport of w x h pixels.
  void Draw(const FrameData& frame, const MeshLibrary& meshes, int width, int height);
  size_t DrawCalls() const { return _drawCalls; }

  static constexpr int kMaxLights = 16;

 private:
  GlRenderer() = default;
  void Upload(const MeshLibrary& meshes);
  struct GpuMesh {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    int32_t count = 0;
  };
  std::vector<GpuMesh> _meshes;
  uint32_t _program = 0;
  struct Uniforms {
    int32_t model, normal, viewProj, color, emission, ambient, eye, fogColor, fogRange, lightCount, lightType, lightPos,
        lightDir, lightColor, lightRange, lightCos;
  } _u{};
  size_t _drawCalls = 0;
};

}  // namespace doz::desktop
