/*
 * Holds the GLSL bodies as raw strings and joins each to a prelude for the wanted dialect, so one
 * body serves both desktop GL and GL ES. They form three vertex and fragment pairs: one shades
 * surfaces with pattern, lamps, shadows and fog, one writes depth without colour, and one turns
 * the scene texture into the final picture. ShaderSource is the way in and returns the complete
 * text of one stage. The in and out names must match within a pair.
 */
#include "platform/desktop/Shaders.h"

namespace doz::desktop {
namespace {

// The two attributes follow MeshData's layout, position then normal. Texture position and normal
// are passed on in the same space, world or object, because the fragment stage picks its
// projection axis from that normal. Normals leave here without being normalised; the fragment
// stage does that after interpolation.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform mat4 uViewProj;
uniform int uObjectSpace;
uniform vec3 uTexScale;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vTexPos;
out vec3 vTexNormal;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = uNormal * aNormal;
  // The pattern lies in the world (walls, floors: seamless from piece to
  // piece) or on the object (what moves), at the object's true size.
  if (uObjectSpace == 1) {
    vTexPos = aPos * uTexScale;
    vTexNormal = aNormal;
  } else {
    vTexPos = world.xyz;
    vTexNormal = vNormal;
  }
  gl_Position = uViewProj * world;
}
)";

// Light type 2 is directional and does not fade, type 1 is a cone, and other values shine all
// round. Fading reaches 0 at the range: at half of it k is 0.75 and fade 0.5625. uPattern is the
// layer in both texture arrays, and 0 skips them. A negative uLightShadow means no shadow map;
// otherwise it indexes uShadowMat, so it must stay below 4, and uLightCount at most 16. Shadows
// use the plain surface normal, so the relief does not disturb the lookup. At roughness 1 gloss is
// 0 and the highlight vanishes.
const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vTexPos;
in vec3 vTexNormal;
out vec4 fragColor;
uniform mat3 uNormal;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform int uPattern;
uniform int uObjectSpace;
uniform float uTile;
uniform float uBump;
uniform float uRoughness;
uniform sampler2DArray uAlbedo;
uniform sampler2DArray uSurface;
uniform sampler2DArrayShadow uShadow;
uniform mat4 uShadowMat[4];
uniform float uShadowBias;
uniform float uShadowTexel;
uniform int uSoftShadows;
uniform int uLightCount;
uniform int uLightType[16];
uniform vec3 uLightPos[16];
uniform vec3 uLightDir[16];
uniform vec3 uLightColor[16];
uniform float uLightRange[16];
uniform float uLightCos[16];
uniform int uLightShadow[16];

float ShadowTap(vec3 c, float layer, vec2 offset) {
  return texture(uShadow, vec4(c.xy + offset * uShadowTexel, layer, c.z));
}

// 1 where the lamp sees the point, 0 in its shadow; outside the map's view, lit.
float Shadow(int layer, vec3 n, vec3 l) {
  // Pushed off the surface along its normal, more where the light grazes it.
  float slope = 1.0 - max(dot(n, l), 0.0);
  vec4 p = uShadowMat[layer] * vec4(vWorld + n * (0.02 + 0.05 * slope), 1.0);
  if (p.w <= 0.0) return 1.0;
  vec3 c = p.xyz / p.w * 0.5 + 0.5;
  if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0 || c.z > 1.0) return 1.0;
  c.z -= uShadowBias;
  float fl = float(layer);
  if (uSoftShadows == 1) {
    return 0.25 * (ShadowTap(c, fl, vec2(-0.7, -0.3)) + ShadowTap(c, fl, vec2(0.7, 0.3)) +
                   ShadowTap(c, fl, vec2(-0.3, 0.7)) + ShadowTap(c, fl, vec2(0.3, -0.7)));
  }
  return ShadowTap(c, fl, vec2(0.0));
}

void main() {
  vec3 n = normalize(vNormal);
  vec3 toEye = uEye - vWorld;
  // Lit on the side the eye sees, whatever the winding (the view is left-handed,
  // which mirrors it, and a plane is seen from both sides).
  float facing = dot(n, toEye) < 0.0 ? -1.0 : 1.0;
  n *= facing;
  vec3 albedo = uColor.rgb;
  float rough = uRoughness;
  float cavity = 1.0;
  if (uPattern > 0) {
    // Projected along the face's main axis: boxes and planes take it without stretching.
    vec3 tn = normalize(vTexNormal) * facing;
    vec3 an = abs(tn);
    vec2 uv;
    vec3 t;
    vec3 b;
    if (an.y >= an.x && an.y >= an.z) {
      uv = vTexPos.xz;
      t = vec3(1.0, 0.0, 0.0);
      b = vec3(0.0, 0.0, 1.0);
    } else if (an.x >= an.z) {
      uv = vTexPos.zy;
      t = vec3(0.0, 0.0, 1.0);
      b = vec3(0.0, 1.0, 0.0);
    } else {
      uv = vTexPos.xy;
      t = vec3(1.0, 0.0, 0.0);
      b = vec3(0.0, 1.0, 0.0);
    }
    vec3 coord = vec3(uv / uTile, float(uPattern));
    vec4 a = texture(uAlbedo, coord);
    vec4 s = texture(uSurface, coord);
    albedo *= a.rgb * 2.0;
    rough = clamp(rough * s.b * 2.0, 0.04, 1.0);
    cavity = s.a;
    vec2 d = (s.rg * 2.0 - 1.0) * uBump;
    vec3 pn = normalize(tn + t * d.x + b * d.y);
    n = uObjectSpace == 1 ? normalize(uNormal * pn) : pn;
  }
  vec3 v = normalize(toEye);
  // Half the ambient comes from above, so shapes read even in the dark.
  vec3 diffuse = uAmbient * (0.75 + 0.25 * n.y) * cavity;
  vec3 specular = vec3(0.0);
  float shininess = mix(96.0, 6.0, rough);
  float gloss = (1.0 - rough) * (1.0 - rough);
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
        // A torch: brightest in the middle of its cone, soft toward the rim,
        // and weaker with distance, so the wall in front is not a white disc.
        float c = dot(-l, uLightDir[i]);
        fade *= smoothstep(uLightCos[i], mix(uLightCos[i], 1.0, 0.55), c) / (1.0 + 0.05 * dist * dist);
      }
    }
    float ndl = max(dot(n, l), 0.0);
    if (fade <= 0.0 || ndl <= 0.0) continue;
    if (uLightShadow[i] >= 0) fade *= Shadow(uLightShadow[i], normalize(vNormal) * facing, l);
    diffuse += uLightColor[i] * fade * ndl;
    vec3 h = normalize(l + v);
    specular += uLightColor[i] * fade * ndl * gloss * pow(max(dot(n, h), 0.0), shininess) * (shininess + 8.0) / 64.0;
  }
  vec3 color = albedo * diffuse + specular + uEmission;
  float f = clamp((length(toEye) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
  fragColor = vec4(mix(color, uFogColor, f), uColor.a);
}
)";

// Places vertices with the same two matrix steps as the lit shader but reads positions only, so
// the normals in the vertex data go unused.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (uModel * vec4(aPos, 1.0)); }
)";

// Empty on purpose: the depth value is written by the pipeline itself, and no colour output is
// declared.
const char* kDepthFragment = R"(
void main() {}
)";

// Needs no vertex data, just a draw of three vertices. Ids 0, 1 and 2 give p = (0,0), (2,0) and
// (0,2), so the corners land at (-1,-1), (3,-1) and (-1,3). The parts beyond the screen are
// clipped, and vUv runs from 0 to 1 across what remains.
const char* kPostVertex = R"(
out vec2 vUv;
void main() {
  // One triangle that covers the screen.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The order matters: exposure scales the scene before the tone curve squeezes it into 0..1, the
// vignette darkens that result, and the grain goes on after gamma so its strength is judged on
// display values. The grain's weight is 0.35 at black and white and 0.35 + 0.25 * 2.6 = 1.0 at mid
// grey. fract keeps the hash offsets bounded however large uTime grows. The last clamp catches
// grain that pushes a channel out of range.
const char* kPostFragment = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uScene;
uniform float uExposure;
uniform float uGamma;
uniform float uVignette;
uniform float uGrain;
uniform float uTime;
uniform vec2 uResolution;

// A filmic curve (after Narkowicz's fit of ACES): the lamps' bright cores
// roll off instead of clipping, the dark keeps its depth.
vec3 Tone(vec3 x) { return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0); }

float Hash(vec2 p) {
  vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}

void main() {
  vec3 c = Tone(texture(uScene, vUv).rgb * uExposure);
  vec2 d = (vUv - 0.5) * vec2(uResolution.x / uResolution.y, 1.0);
  c *= 1.0 - uVignette * smoothstep(0.35, 1.05, length(d));
  c = pow(c, vec3(1.0 / uGamma));
  // Grain: new each frame, strongest in the mid-tones as on film.
  float g = Hash(gl_FragCoord.xy + vec2(fract(uTime * 7.13) * 517.0, fract(uTime * 3.71) * 231.0)) - 0.5;
  float lum = dot(c, vec3(0.299, 0.587, 0.114));
  c += g * uGrain * (0.35 + lum * (1.0 - lum) * 2.6);
  fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

}  // namespace

// The #version line has to come before the rest of the source, so the prelude goes in front of the
// body. GL ES gives fragment shaders no default precision for floats or for array and shadow
// samplers, so they are declared here; highp for sampler2D also replaces its low default.
std::string ShaderPrelude(GlslDialect dialect, bool fragment) {
  if (dialect == GlslDialect::Desktop330) return "#version 330 core\n";
  std::string s = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  if (fragment)
    s += "precision highp sampler2D;\nprecision highp sampler2DArray;\nprecision highp sampler2DArrayShadow;\n";
  return s;
}

std::string ShaderSource(ShaderId id, GlslDialect dialect) {
  switch (id) {
    case ShaderId::LitVertex: return ShaderPrelude(dialect, false) + kLitVertex;
    case ShaderId::LitFragment: return ShaderPrelude(dialect, true) + kLitFragment;
    case ShaderId::DepthVertex: return ShaderPrelude(dialect, false) + kDepthVertex;
    case ShaderId::DepthFragment: return ShaderPrelude(dialect, true) + kDepthFragment;
    case ShaderId::PostVertex: return ShaderPrelude(dialect, false) + kPostVertex;
    case ShaderId::PostFragment: return ShaderPrelude(dialect, true) + kPostFragment;
  }
  // Reached only by an id without a case above; the empty string then lacks even the prelude.
  return {};
}

}  // namespace doz::desktop
