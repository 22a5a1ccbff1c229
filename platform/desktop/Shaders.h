#pragma once
// The renderer's GLSL, written once for two dialects: desktop OpenGL 3.3
// ("#version 330 core") and WebGL 2 / OpenGL ES 3.0 ("#version 300 es" with
// its precision lines). The bodies use only what both have (no implicit int to
// float, explicit float literals, sampler arrays indexed by a layer number
// rather than arrays of samplers); the version line is a prelude chosen when
// the program is compiled.
#include <string>

namespace doz::desktop {

enum class GlslDialect { Desktop330, Es300 };

enum class ShaderId {
  LitVertex,    // the world: positions, normals, the pattern's coordinates
  LitFragment,  // lamps with shadows, the surfaces' grain, a dim ambient, fog
  DepthVertex,  // the shadow maps
  DepthFragment,
  PostVertex,    // one triangle over the screen
  PostFragment,  // exposure, tone mapping, vignette, film grain, display curve
};

// The full source: prelude and body.
std::string ShaderSource(ShaderId id, GlslDialect dialect);
// The prelude alone ("#version ..." and, for ES, the default precisions).
std::string ShaderPrelude(GlslDialect dialect, bool fragment);

}  // namespace doz::desktop
