#include "platform/desktop/GlRenderer.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <string>

#include "platform/desktop/GlFunctions.h"

namespace doz::desktop {
namespace {

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = uNormal * aNormal;
  gl_Position = uViewProj * world;
}
)";

const char* kFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
out vec4 fragColor;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform int uLightCount;
uniform int uLightType[16];
uniform vec3 uLightPos[16];
uniform vec3 uLightDir[16];
uniform vec3 uLightColor[16];
uniform float uLightRange[16];
uniform float uLightCos[16];
void main() {
  // Lit on the side the eye sees, whatever the winding (the view is left-handed,
  // which mirrors it, and a plane is seen from both sides).
  vec3 n = normalize(vNormal);
  if (dot(n, uEye - vWorld) < 0.0) n = -n;
  // Half the ambient comes from above, so shapes read even in the dark.
  vec3 light = uAmbient * (0.75 + 0.25 * n.y);
  for (int i = 0; i < uLightCount; ++i) {
    vec3 l;
    float fade = 1.0;
    if (uLightType[i] == 2) {
      l = -uLightDir[i];
    } else {
      vec3 d = uLightPos[i] - vWorld;
      float dist = length(d);
      l = d / max(dist, 1e-4);
      // Full strength near the lamp, a soft edge at its range.
      float q = dist / uLightRange[i];
      float k = clamp(1.0 - q * q, 0.0, 1.0);
      fade = k * k;
      if (uLightType[i] == 1) {
        float c = dot(-l, uLightDir[i]);
        fade *= smoothstep(uLightCos[i], mix(uLightCos[i], 1.0, 0.2), c);
      }
    }
    light += uLightColor[i] * fade * max(dot(n, l), 0.0);
  }
  vec3 color = uColor.rgb * light + uEmission;
  float f = clamp((length(vWorld - uEye) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
  fragColor = vec4(mix(color, uFogColor, f), uColor.a);
}
)";

Result<GLuint> Compile(GLenum type, const char* source) {
  GLuint s = glCreateShader(type);
  // This build's version line and precisions in place of the source's own.
  std::string body = source;
  if (body.rfind("#version", 0) == 0) body.erase(0, body.find('\n') + 1);
  const char* parts[] = {kGlslPrelude, body.c_str()};
  glShaderSource(s, 2, parts, nullptr);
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

}  // namespace

Result<std::unique_ptr<GlRenderer>> GlRenderer::Create() {
  auto vs = Compile(GL_VERTEX_SHADER, kVertex);
  if (!vs) return Failure(vs.Error());
  auto fs = Compile(GL_FRAGMENT_SHADER, kFragment);
  if (!fs) {
    glDeleteShader(*vs);
    return Failure(fs.Error());
  }
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  r->_program = glCreateProgram();
  glAttachShader(r->_program, *vs);
  glAttachShader(r->_program, *fs);
  glLinkProgram(r->_program);
  glDeleteShader(*vs);
  glDeleteShader(*fs);
  GLint ok = 0;
  glGetProgramiv(r->_program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(r->_program, sizeof log, nullptr, log);
    return Failure(std::string("shader program does not link: ") + log);
  }
  auto at = [&](const char* n) { return glGetUniformLocation(r->_program, n); };
  r->_u = {at("uModel"),    at("uNormal"),     at("uViewProj"),   at("uColor"),      at("uEmission"),  at("uAmbient"),
           at("uEye"),      at("uFogColor"),   at("uFogRange"),   at("uLightCount"), at("uLightType"), at("uLightPos"),
           at("uLightDir"), at("uLightColor"), at("uLightRange"), at("uLightCos")};
  return r;
}

GlRenderer::~GlRenderer() {
  for (auto& m : _meshes) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    glDeleteVertexArrays(1, &m.vao);
  }
  if (_program) glDeleteProgram(_program);
}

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
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    g.count = static_cast<int32_t>(data.indices.size());
    _meshes.push_back(g);
  }
  glBindVertexArray(0);
}

void GlRenderer::Draw(const FrameData& frame, const MeshLibrary& meshes, int width, int height) {
  Upload(meshes);
  _drawCalls = 0;
  glViewport(0, 0, width, height);
  glClearColor(frame.fogColor.r, frame.fogColor.g, frame.fogColor.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glUseProgram(_program);

  glm::mat4 viewProj = frame.view.projection * frame.view.view;
  glUniformMatrix4fv(_u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(_u.ambient, 1, glm::value_ptr(frame.ambient));
  glUniform3fv(_u.eye, 1, glm::value_ptr(frame.view.position));
  glUniform3fv(_u.fogColor, 1, glm::value_ptr(frame.fogColor));
  glUniform2f(_u.fogRange, frame.fogStart, frame.fogEnd);

  int n = static_cast<int>(std::min<size_t>(frame.lights.size(), kMaxLights));
  int types[kMaxLights];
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
  }
  glUniform1i(_u.lightCount, n);
  if (n > 0) {
    glUniform1iv(_u.lightType, n, types);
    glUniform3fv(_u.lightPos, n, pos);
    glUniform3fv(_u.lightDir, n, dir);
    glUniform3fv(_u.lightColor, n, col);
    glUniform1fv(_u.lightRange, n, range);
    glUniform1fv(_u.lightCos, n, cosines);
  }

  uint32_t bound = UINT32_MAX;
  auto drawList = [&](const std::vector<DrawItem>& items) {
    for (const DrawItem& d : items) {
      if (d.mesh >= _meshes.size()) continue;
      if (d.mesh != bound) {
        glBindVertexArray(_meshes[d.mesh].vao);
        bound = d.mesh;
      }
      glm::mat3 normal = glm::inverseTranspose(glm::mat3(d.model));
      glUniformMatrix4fv(_u.model, 1, GL_FALSE, glm::value_ptr(d.model));
      glUniformMatrix3fv(_u.normal, 1, GL_FALSE, glm::value_ptr(normal));
      glUniform4fv(_u.color, 1, glm::value_ptr(d.color));
      glUniform3fv(_u.emission, 1, glm::value_ptr(d.emission));
      glDrawElements(GL_TRIANGLES, _meshes[d.mesh].count, GL_UNSIGNED_INT, nullptr);
      ++_drawCalls;
    }
  };
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  drawList(frame.opaque);
  // See-through materials (the ghost) over the rest, without hiding each other.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  drawList(frame.transparent);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace doz::desktop
