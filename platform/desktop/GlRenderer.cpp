/*
 * Turns a frame's draw list into pixels with three GL programs. Create links them and fills the
 * pattern textures; after that Draw uploads meshes not yet on the GPU, renders depth maps for the
 * lamps, shades the world into an offscreen picture and stretches that picture over the window.
 * The passes depend on their order: the lit pass samples the shadow array, and the last pass
 * samples the scene colour. Textures and framebuffers are kept between frames and replaced when
 * their size changes, and every step, destruction included, needs the GL context current.
 */
#include "platform/desktop/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <string>

#include "platform/desktop/GlFunctions.h"
#include "platform/desktop/ProceduralTextures.h"

namespace doz::desktop {
namespace {

// On success the caller owns the shader and must delete it. On failure the shader is already
// deleted and the error carries the driver's log, cut to fit 2048 bytes.
Result<GLuint> Compile(GLenum type, const std::string& source) {
  GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    return Failure(std::string("shader does not compile: ") + log);
  }
  return s;
}

Result<GLuint> Link(ShaderId vertex, ShaderId fragment, GlslDialect dialect) {
  auto vs = Compile(GL_VERTEX_SHADER, ShaderSource(vertex, dialect));
  if (!vs) return Failure(vs.Error());
  auto fs = Compile(GL_FRAGMENT_SHADER, ShaderSource(fragment, dialect));
  if (!fs) {
    // The vertex shader compiled, so it has to be released here before the early return.
    glDeleteShader(*vs);
    return Failure(fs.Error());
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, *vs);
  glAttachShader(p, *fs);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; GL frees it together with the program, so neither
  // exit below has shaders left to clean up.
  glDeleteShader(*vs);
  glDeleteShader(*fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    glDeleteProgram(p);
    return Failure(std::string("shader program does not link: ") + log);
  }
  return p;
}

}  // namespace

Result<std::unique_ptr<GlRenderer>> GlRenderer::Create(int patternSize, GlslDialect dialect) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  auto lit = Link(ShaderId::LitVertex, ShaderId::LitFragment, dialect);
  if (!lit) return Failure(lit.Error());
  // Each program is stored as soon as it links, so if a later one fails, destroying r also deletes
  // those already made.
  r->_program = *lit;
  auto depth = Link(ShaderId::DepthVertex, ShaderId::DepthFragment, dialect);
  if (!depth) return Failure(depth.Error());
  r->_depthProgram = *depth;
  auto post = Link(ShaderId::PostVertex, ShaderId::PostFragment, dialect);
  if (!post) return Failure(post.Error());
  r->_postProgram = *post;

  auto at = [&](const char* n) { return glGetUniformLocation(r->_program, n); };
  // Filled by position, so the names must stay in the order of the fields in Uniforms; inserting
  // one in the middle shifts every later location. A uniform the shader does not use gets -1,
  // which glUniform calls silently ignore.
  r->_u = {at("uModel"),     at("uNormal"),      at("uViewProj"),   at("uColor"),       at("uEmission"),
           at("uAmbient"),   at("uEye"),         at("uFogColor"),   at("uFogRange"),    at("uLightCount"),
           at("uLightType"), at("uLightPos"),    at("uLightDir"),   at("uLightColor"),  at("uLightRange"),
           at("uLightCos"),  at("uLightShadow"), at("uPattern"),    at("uObjectSpace"), at("uTexScale"),
           at("uTile"),      at("uBump"),        at("uRoughness"),  at("uAlbedo"),      at("uSurface"),
           at("uShadow"),    at("uShadowMat"),   at("uShadowBias"), at("uShadowTexel"), at("uSoftShadows")};
  r->_du = {glGetUniformLocation(r->_depthProgram, "uModel"), glGetUniformLocation(r->_depthProgram, "uViewProj")};
  auto pat = [&](const char* n) { return glGetUniformLocation(r->_postProgram, n); };
  r->_pu = {pat("uScene"), pat("uExposure"), pat("uGamma"),     pat("uVignette"),
            pat("uGrain"), pat("uTime"),     pat("uResolution")};
  // The core profile refuses to draw without a vertex array bound, even when no attributes are
  // read, as in DrawPost.
  glGenVertexArrays(1, &r->_emptyVao);
  r->UploadPatterns(patternSize);
  // DrawShadows returns before allocating when a frame has no shadows, so this first allocation
  // gives DrawLit a real depth array to bind from the start.
  r->EnsureShadowMaps(512);
  return r;
}

GlRenderer::~GlRenderer() {
  for (auto& m : _meshes) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    glDeleteVertexArrays(1, &m.vao);
  }
  GLuint textures[] = {_albedoArray, _surfaceArray, _shadowArray, _sceneColor};
  // Names that are still 0 are ignored by glDelete calls, so a renderer abandoned halfway through
  // Create can be destroyed too.
  glDeleteTextures(4, textures);
  if (_sceneDepth) glDeleteRenderbuffers(1, &_sceneDepth);
  GLuint fbos[] = {_shadowFbo, _sceneFbo};
  glDeleteFramebuffers(2, fbos);
  if (_emptyVao) glDeleteVertexArrays(1, &_emptyVao);
  for (GLuint p : {_program, _depthProgram, _postProgram})
    if (p) glDeleteProgram(p);
}

// The layer number is the pattern number: DrawItem::pattern goes to the shader as it is, so the
// layers must follow the numbering of MakePattern. Both arrays use the same layer for the same
// pattern.
void GlRenderer::UploadPatterns(int size) {
  const auto layers = static_cast<GLsizei>(PatternNames().size());
  for (GLuint* tex : {&_albedoArray, &_surfaceArray}) {
    glGenTextures(1, tex);
    glBindTexture(GL_TEXTURE_2D_ARRAY, *tex);
    // A null pointer only reserves storage for all layers; the loop below fills them one at a
    // time.
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, size, size, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  for (int layer = 0; layer < layers; ++layer) {
    PatternImage img = MakePattern(layer, size);
    glBindTexture(GL_TEXTURE_2D_ARRAY, _albedoArray);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, size, size, 1, GL_RGBA, GL_UNSIGNED_BYTE, img.albedo.data());
    glBindTexture(GL_TEXTURE_2D_ARRAY, _surfaceArray);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, size, size, 1, GL_RGBA, GL_UNSIGNED_BYTE, img.surface.data());
  }
  for (GLuint tex : {_albedoArray, _surfaceArray}) {
    glBindTexture(GL_TEXTURE_2D_ARRAY, tex);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Must come after every layer is filled, since the smaller levels are computed from level 0.
    // The mipmap filter chosen above needs the whole chain, which for a side of 256 is nine
    // levels, down to 1.
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
  }
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

void GlRenderer::EnsureShadowMaps(int size) {
  // Called for each frame with shadows, so an unchanged size costs nothing.
  if (size == _shadowSize && _shadowArray) return;
  // The framebuffer survives a change of size: DrawShadows attaches a layer of the current array
  // before each clear, so it picks up the new texture.
  if (_shadowArray) glDeleteTextures(1, &_shadowArray);
  if (!_shadowFbo) glGenFramebuffers(1, &_shadowFbo);
  glGenTextures(1, &_shadowArray);
  glBindTexture(GL_TEXTURE_2D_ARRAY, _shadowArray);
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT24, size, size, kMaxShadows, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison on, a lookup returns whether the reference depth is less than or equal to the
  // stored one, not the depth itself, so the shader has to read this through a shadow sampler.
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  _shadowSize = size;
}

void GlRenderer::EnsureScene(int width, int height) {
  // Reached on every Draw, so the picture is rebuilt only when the window or the render scale
  // changes its size in pixels.
  if (width == _sceneW && height == _sceneH && _sceneFbo) return;
  if (!_sceneFbo) glGenFramebuffers(1, &_sceneFbo);
  if (_sceneColor) glDeleteTextures(1, &_sceneColor);
  if (_sceneDepth) glDeleteRenderbuffers(1, &_sceneDepth);
  glGenTextures(1, &_sceneColor);
  glBindTexture(GL_TEXTURE_2D, _sceneColor);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &_sceneDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, _sceneDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, _sceneFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _sceneDepth);
  // Lamps brighter than white, for the tone curve to roll off; where half
  // floats cannot be drawn into (some GL ES), eight bits.
  for (GLenum format : {GL_RGBA16F, GL_RGBA8}) {
    glBindTexture(GL_TEXTURE_2D, _sceneColor);
    // The data type changes with the format because GL ES accepts only certain pairs, even when no
    // data is passed. Calling this again on the same texture replaces its storage, so the second
    // try needs no new texture.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, GL_RGBA,
                 format == GL_RGBA16F ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _sceneColor, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) break;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  _sceneW = width;
  _sceneH = height;
}

// A mesh's place in _meshes equals its number in the library, which lets DrawItem::mesh index
// both. With 5 meshes uploaded and 7 in the library, numbers 5 and 6 are added.
void GlRenderer::Upload(const MeshLibrary& meshes) {
  // Meshes only ever get added (new capsule ratios), so upload the new ones.
  while (_meshes.size() < meshes.MeshCount()) {
    const MeshData& data = meshes.Mesh(static_cast<uint32_t>(_meshes.size()));
    GpuMesh g;
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)), data.vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &g.ibo);
    // The index buffer binding is recorded in the bound vertex array, so binding the array alone
    // is enough when drawing.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // A vertex is six floats, position then normal: 24 bytes from one to the next, with the normal
    // starting at byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    g.count = static_cast<int32_t>(data.indices.size());
    _meshes.push_back(g);
  }
  glBindVertexArray(0);
}

void GlRenderer::Draw(const FrameData& frame, const MeshLibrary& meshes, const RenderSettings& settings, int width,
                      int height) {
  // Comes first because both mesh passes skip items whose mesh is not uploaded.
  Upload(meshes);
  _drawCalls = 0;
  // An active scissor box would clip the clears as well as the drawing.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  DrawShadows(frame, settings);
  float scale = settings.Level().renderScale;
  // The offscreen picture is scaled and rounded: 1920 x 1080 at a scale of 0.75 gives 1440 x 810.
  // The lower limit of 1 keeps a tiny window from asking for an empty texture.
  int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
  int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
  EnsureScene(sw, sh);
  DrawLit(frame, settings, sw, sh);
  DrawPost(frame, settings, width, height);
}

void GlRenderer::DrawShadows(const FrameData& frame, const RenderSettings& settings) {
  // The maps keep old depths in this case, which does no harm because DrawLit then gives every
  // lamp the shadow index -1.
  if (frame.shadows.empty()) return;
  EnsureShadowMaps(settings.Level().shadowSize);
  glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
  GLenum none = GL_NONE;
  // This framebuffer has no colour attachment, so drawing and reading colour must be switched off
  // for it to count as complete.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  glViewport(0, 0, _shadowSize, _shadowSize);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // glClear obeys the depth mask, so writes must be on before the clears below.
  glDepthMask(GL_TRUE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  // Slope-scaled offset keeps lit faces from shadowing themselves.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(_depthProgram);
  const int count = std::min(static_cast<int>(frame.shadows.size()), kMaxShadows);
  for (int s = 0; s < count; ++s) {
    const ShadowView& sv = frame.shadows[static_cast<size_t>(s)];
    // Lamp s gets layer s, the same index that LightItem::shadow holds. The layer must be attached
    // before the clear, or the previous lamp's map would be wiped.
    glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, _shadowArray, 0, s);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUniformMatrix4fv(_du.viewProj, 1, GL_FALSE, glm::value_ptr(sv.viewProj));
    // No mesh has this number, so the first item always binds; after that, neighbours with the
    // same mesh share one bind.
    uint32_t bound = UINT32_MAX;
    for (uint32_t k : sv.casters) {
      const DrawItem& d = frame.casters[k];
      if (d.mesh >= _meshes.size()) continue;
      if (d.mesh != bound) {
        glBindVertexArray(_meshes[d.mesh].vao);
        bound = d.mesh;
      }
      glUniformMatrix4fv(_du.model, 1, GL_FALSE, glm::value_ptr(d.model));
      glDrawElements(GL_TRIANGLES, _meshes[d.mesh].count, GL_UNSIGNED_INT, nullptr);
      ++_drawCalls;
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  // The colour mask is global and not part of the framebuffer; left off, the lit pass would
  // neither clear nor draw any colour.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::DrawLit(const FrameData& frame, const RenderSettings& settings, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, _sceneFbo);
  GLenum color = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &color);
  glViewport(0, 0, width, height);
  // Pixels that nothing covers show the fog colour, so distant geometry fades into the same
  // background.
  glClearColor(frame.fogColor.r, frame.fogColor.g, frame.fogColor.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glUseProgram(_program);

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D_ARRAY, _albedoArray);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D_ARRAY, _surfaceArray);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D_ARRAY, _shadowArray);
  // Unit 0 is made active again so that later texture binds do not replace the shadow array on
  // unit 2. The sampler uniforms below must name the same units as the binds above.
  glActiveTexture(GL_TEXTURE0);
  glUniform1i(_u.albedo, 0);
  glUniform1i(_u.surface, 1);
  glUniform1i(_u.shadow, 2);

  glm::mat4 viewProj = frame.view.projection * frame.view.view;
  glUniformMatrix4fv(_u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(_u.ambient, 1, glm::value_ptr(frame.ambient));
  glUniform3fv(_u.eye, 1, glm::value_ptr(frame.view.position));
  glUniform3fv(_u.fogColor, 1, glm::value_ptr(frame.fogColor));
  glUniform2f(_u.fogRange, frame.fogStart, frame.fogEnd);
  glUniform1f(_u.shadowBias, settings.shadowBias * 0.1f);
  // The width of one shadow texel in texture coordinates, about 0.00195 for a 512 map.
  glUniform1f(_u.shadowTexel, 1.0f / static_cast<float>(std::max(_shadowSize, 1)));
  glUniform1i(_u.softShadows, settings.Level().softShadows ? 1 : 0);
  const int shadows = std::min(static_cast<int>(frame.shadows.size()), kMaxShadows);
  if (shadows > 0) {
    float mats[kMaxShadows * 16];
    for (int s = 0; s < shadows; ++s)
      std::copy_n(glm::value_ptr(frame.shadows[static_cast<size_t>(s)].viewProj), 16, mats + s * 16);
    glUniformMatrix4fv(_u.shadowMat, shadows, GL_FALSE, mats);
  }

  // Lamps past the sixteenth are dropped, which keeps the fixed arrays below from overflowing.
  int n = static_cast<int>(std::min<size_t>(frame.lights.size(), kMaxLights));
  int types[kMaxLights], shadowOf[kMaxLights];
  // Vectors are packed flat as glUniform3fv expects: lamp 2 fills elements 6, 7 and 8.
  float pos[kMaxLights * 3], dir[kMaxLights * 3], col[kMaxLights * 3], range[kMaxLights], cosines[kMaxLights];
  for (int i = 0; i < n; ++i) {
    const LightItem& l = frame.lights[static_cast<size_t>(i)];
    types[i] = l.type;
    for (int k = 0; k < 3; ++k) {
      pos[i * 3 + k] = l.position[k];
      dir[i * 3 + k] = l.direction[k];
      col[i * 3 + k] = l.color[k];
    }
    range[i] = l.range > 0 ? l.range : 0.001f;
    cosines[i] = l.spotCos;
    // A lamp whose map was cut by kMaxShadows is drawn without shadow: with five maps in the
    // frame, index 4 fails 4 < 4 and becomes -1.
    shadowOf[i] = l.shadow < shadows ? l.shadow : -1;
  }
  glUniform1i(_u.lightCount, n);
  // Only the first n elements were written, so no more than n may be sent.
  if (n > 0) {
    glUniform1iv(_u.lightType, n, types);
    glUniform3fv(_u.lightPos, n, pos);
    glUniform3fv(_u.lightDir, n, dir);
    glUniform3fv(_u.lightColor, n, col);
    glUniform1fv(_u.lightRange, n, range);
    glUniform1fv(_u.lightCos, n, cosines);
    glUniform1iv(_u.lightShadow, n, shadowOf);
  }

  uint32_t bound = UINT32_MAX;
  // The bound mesh is remembered across both calls, which holds as long as nothing between them
  // binds another vertex array.
  auto drawList = [&](const std::vector<DrawItem>& items) {
    for (const DrawItem& d : items) {
      if (d.mesh >= _meshes.size()) continue;
      if (d.mesh != bound) {
        glBindVertexArray(_meshes[d.mesh].vao);
        bound = d.mesh;
      }
      // Normals need the inverse transpose to stay perpendicular under uneven scale: stretching y
      // by 2 halves the y part of a normal, where the model matrix would double it.
      glm::mat3 normal = glm::inverseTranspose(glm::mat3(d.model));
      glUniformMatrix4fv(_u.model, 1, GL_FALSE, glm::value_ptr(d.model));
      glUniformMatrix3fv(_u.normal, 1, GL_FALSE, glm::value_ptr(normal));
      glUniform4fv(_u.color, 1, glm::value_ptr(d.color));
      glUniform3fv(_u.emission, 1, glm::value_ptr(d.emission));
      glUniform1i(_u.pattern, d.pattern);
      glUniform1i(_u.objectSpace, d.objectSpace ? 1 : 0);
      glUniform3fv(_u.texScale, 1, glm::value_ptr(d.texScale));
      glUniform1f(_u.tile, d.tile);
      glUniform1f(_u.bump, d.bump);
      glUniform1f(_u.roughness, d.roughness);
      glDrawElements(GL_TRIANGLES, _meshes[d.mesh].count, GL_UNSIGNED_INT, nullptr);
      ++_drawCalls;
    }
  };
  glDisable(GL_BLEND);
  // Solid things go first and write depth, so see-through ones behind them are hidden by the depth
  // test.
  glDepthMask(GL_TRUE);
  drawList(frame.opaque);
  // See-through materials (the ghost) over the rest, without hiding each other.
  glEnable(GL_BLEND);
  // The result depends on what is already there, hence the far to near order of the list: alpha
  // 0.25 mixes a quarter of the item with three quarters of the picture behind it.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  drawList(frame.transparent);
  // Must be restored, or the depth clear of the next frame would do nothing when DrawShadows
  // returns early.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::DrawPost(const FrameData& frame, const RenderSettings& settings, int width, int height) {
  // The window's own framebuffer; width and height are its full size here, not the scaled size
  // given to DrawLit.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glUseProgram(_postProgram);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, _sceneColor);
  glUniform1i(_pu.scene, 0);
  glUniform1f(_pu.exposure, settings.exposure);
  glUniform1f(_pu.gamma, settings.gamma);
  glUniform1f(_pu.vignette, settings.vignette);
  glUniform1f(_pu.grain, settings.grain);
  glUniform1f(_pu.time, frame.time);
  glUniform2f(_pu.resolution, static_cast<float>(width), static_cast<float>(height));
  glBindVertexArray(_emptyVao);
  // The vertex array is empty, so the vertex shader has to make the three corners itself from the
  // vertex number.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++_drawCalls;
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  // The widgets draw over this with depth testing of their own choosing.
  glEnable(GL_DEPTH_TEST);
  glUseProgram(0);
}

}  // namespace doz::desktop
