#include "platform/desktop/FrameBuilder.h"

#include <stb_perlin.h>

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "engine/App.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MaterialLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "platform/desktop/ProceduralTextures.h"

namespace doz::desktop {

void FrameData::Clear() {
  opaque.clear();
  transparent.clear();
  lights.clear();
  casters.clear();
  shadows.clear();
  considered = culled = 0;
}

// Scale applies first, then rotation, then translation, then the parents up to the root. Nothing
// is cached, so each call walks the whole chain.
glm::mat4 WorldMatrix(const Transform& t) {
  glm::mat4 local = glm::translate(glm::mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                    glm::scale(glm::mat4(1), t.localScale());
  return t.parent() ? WorldMatrix(*t.parent()) * local : local;
}

// ------------------------------------------------------------ frustum

Frustum::Frustum(const glm::mat4& m) {
  // Rows of the matrix combined (Gribb and Hartmann); the depth range is -1..1.
  auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  // A point is inside when -w <= x <= w, and likewise for y and z; each inequality gives one
  // plane, positive on the inside.
  _planes[0] = row(3) + row(0);
  _planes[1] = row(3) - row(0);
  _planes[2] = row(3) + row(1);
  _planes[3] = row(3) - row(1);
  _planes[4] = row(3) + row(2);
  _planes[5] = row(3) - row(2);
  // Unit normals make the plane value a distance in world units, which the sphere test needs to
  // compare it with a radius.
  for (auto& p : _planes) p /= glm::length(glm::vec3(p));
}

// Here r is the box's reach along the plane normal: half extents (1, 2, 3) against normal (1, 0,
// 0) give 1, so the box is out once its center is more than 1 behind. A box near a frustum corner
// may pass though unseen, which costs only a draw.
bool Frustum::IntersectsBox(glm::vec3 c, glm::vec3 e) const {
  for (const auto& p : _planes) {
    float r = e.x * std::abs(p.x) + e.y * std::abs(p.y) + e.z * std::abs(p.z);
    if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
  }
  return true;
}

bool Frustum::IntersectsSphere(glm::vec3 c, float radius) const {
  for (const auto& p : _planes)
    if (glm::dot(glm::vec3(p), c) + p.w < -radius) return false;
  return true;
}

// ------------------------------------------------------------ builder

FrameBuilder::FrameBuilder(const MaterialLibrary& materials, RenderSettings settings)
    : _materials(materials), _settings(settings) {}

namespace {

// The world is y up and forward along +z with x to the right (left-handed), so
// the view and projection are the left-handed ones.
ViewSetup SceneView(const Camera& cam, float aspect) {
  ViewSetup v;
  const Transform& t = cam.transform();
  v.position = t.position();
  v.forward = t.forward();
  v.nearPlane = cam.nearClipPlane();
  // Keeps far beyond near, since equal planes would divide by zero in the projection.
  v.farPlane = std::max(cam.farClipPlane(), v.nearPlane + 0.01f);
  v.view = glm::lookAtLH(v.position, v.position + v.forward, t.up());
  v.projection = glm::perspectiveLH_NO(glm::radians(cam.fieldOfView()), aspect, v.nearPlane, v.farPlane);
  v.fromScene = true;
  return v;
}

// Sees the whole of what is drawn from above and to the south.
ViewSetup OverviewView(glm::vec3 lo, glm::vec3 hi, float pitchDeg, float aspect) {
  ViewSetup v;
  glm::vec3 center = (lo + hi) * 0.5f;
  float radius = std::max(glm::length(hi - lo) * 0.5f, 1.0f);
  const float fov = glm::radians(50.0f);
  // Fits the bounding sphere into the narrower field of view, with 5% to spare. For a box from -5
  // to 5 the radius is 8.66, and at an aspect of 1 or more the distance is 8.66 / sin(25°) * 1.05,
  // about 21.5. An aspect of 0.5 halves the angle to 12.5° and moves the eye back to about 42.
  float distance = radius / std::sin(fov / 2 * std::min(aspect, 1.0f)) * 1.05f;
  float pitch = glm::radians(pitchDeg);
  glm::vec3 back(0, std::sin(pitch), -std::cos(pitch));
  v.position = center + back * distance;
  v.forward = -back;
  v.nearPlane = std::max(0.05f, distance - radius * 1.5f);
  v.farPlane = distance + radius * 1.5f;
  // Looking straight down, the y axis is parallel to the view direction and lookAt has no
  // solution, so +z serves as up.
  glm::vec3 up = std::abs(v.forward.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  v.view = glm::lookAtLH(v.position, center, up);
  v.projection = glm::perspectiveLH_NO(fov, aspect, v.nearPlane, v.farPlane);
  return v;
}

}  // namespace

void FrameBuilder::Build(const App& app, float aspect, FrameData& out) {
  out.Clear();
  const float time = app.Time().time();
  out.time = time;
  const bool textures = _settings.Level().textures;
  // Only the rooms' lamps fail (a fixture with its light, under its room);
  // what the players carry does not.
  auto LampFactorOf = [&](const Light& l, float t) {
    const Transform& lt = l.transform();
    const Transform* room = lt.parent();
    if (!room || l.type() != Light::Type::Point || !l.gameObject().GetComponent<MeshRenderer>()) return 1.0f;
    return LampFactor(_settings.lamps, room->gameObject().name(), room->position(), lt.position(), t);
  };
  out.ambient = _settings.ambient;
  out.fogColor = _settings.fogColor;
  out.fogStart = _settings.fogStart;
  out.fogEnd = _settings.fogEnd;
  if (!(aspect > 0)) aspect = 1;

  // Every visible mesh with its world box.
  _candidates.clear();
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  auto add = [&](PrimitiveMesh kind, const glm::mat4& world, glm::vec3 size, const std::string& material,
                 const GameObject* owner) {
    const Material& mat = _materials.Find(material);
    if (mat.color.a <= 0) return;
    auto choice = _meshes.Choose(kind, size);
    if (mat.coil && kind == PrimitiveMesh::Cylinder) choice.mesh = _meshes.CoilMesh();
    Candidate c;
    c.item.mesh = choice.mesh;
    c.item.model = world * glm::scale(glm::mat4(1), choice.scale);
    c.item.color = mat.color;
    c.item.emission = mat.emission;
    if (textures && !mat.pattern.empty()) {
      auto layer = PatternLayer(mat.pattern);
      c.item.pattern = layer ? *layer : 0;
    }
    c.item.tile = mat.tile;
    c.item.bump = mat.bump;
    c.item.roughness = mat.roughness;
    c.item.objectSpace = mat.objectSpace;
    c.item.texScale = choice.scale;
    c.transparent = mat.color.a < 1;
    // A lamp's fixture goes dark with its lamp.
    if (owner && mat.emission != glm::vec3(0))
      if (const Light* l = owner->GetComponent<Light>()) c.item.emission *= LampFactorOf(*l, time);
    // The unit mesh's box (half 0.5) through the matrix.
    const glm::mat4& m = c.item.model;
    c.center = glm::vec3(m[3]);
    c.halfExtents = 0.5f * (glm::abs(glm::vec3(m[0])) + glm::abs(glm::vec3(m[1])) + glm::abs(glm::vec3(m[2])));
    lo = glm::min(lo, c.center - c.halfExtents);
    hi = glm::max(hi, c.center + c.halfExtents);
    _candidates.push_back(c);
  };
  // The characters first: their figures take the place of the pieces they are made of.
  _figureParts.clear();
  _claimed.clear();
  if (_settings.figures) _figures.Pose(app, _figureParts, _claimed);
  for (const FigurePart& p : _figureParts)
    if (p.material) add(p.mesh, p.world, p.size, *p.material, nullptr);
  for (MeshRenderer* r : app.FindObjectsOfType<MeshRenderer>()) {
    if (!r->enabled() || _claimed.count(r)) continue;
    add(r->mesh(), WorldMatrix(r->transform()) * glm::translate(glm::mat4(1), r->center()), r->size(), r->material(),
        &r->gameObject());
  }
  out.considered = _candidates.size();

  // The scene's camera with the highest depth, else the overview.
  const Camera* camera = nullptr;
  for (Camera* cam : app.FindObjectsOfType<Camera>())
    if (cam->enabled() && (!camera || cam->depth() > camera->depth())) camera = cam;
  if (camera)
    out.view = SceneView(*camera, aspect);
  else if (_candidates.empty())
    out.view = OverviewView(glm::vec3(-5), glm::vec3(5), _settings.overviewPitch, aspect);
  else
    out.view = OverviewView(lo, hi, _settings.overviewPitch, aspect);

  Frustum frustum(out.view.projection * out.view.view);
  const glm::vec3 eye = out.view.position;
  for (auto& c : _candidates) {
    if (!frustum.IntersectsBox(c.center, c.halfExtents)) {
      ++out.culled;
      continue;
    }
    c.item.distance = glm::length(c.center - eye);
    (c.transparent ? out.transparent : out.opaque).push_back(c.item);
  }
  std::sort(out.opaque.begin(), out.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.mesh != b.mesh ? a.mesh < b.mesh : a.distance < b.distance;
  });
  std::sort(out.transparent.begin(), out.transparent.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

  // The lamps that reach the view, nearest first to the middle of what the eye
  // sees clearly (where the fog begins): the lamp of the room looked into wins
  // over one behind the wall at the viewer's back. The player's own is among them.
  int slots = _settings.maxLights;
  const glm::vec3 focus = eye + out.view.forward * _settings.fogStart;
  _lightScratch.clear();
  for (Light* l : app.FindObjectsOfType<Light>()) {
    if (!l->enabled() || l->intensity() <= 0) continue;
    LightItem li;
    li.type = static_cast<int>(l->type());
    li.position = l->transform().position();
    li.direction = l->transform().forward();
    li.color = l->color() * l->intensity();
    float f = LampFactorOf(*l, time);
    if (f <= 0) continue;
    li.color *= f;
    li.range = l->range();
    li.spotCos = li.type == LightItem::Spot ? std::cos(glm::radians(l->spotAngle() * 0.5f)) : -1.0f;
    if (li.type != LightItem::Directional && (li.range <= 0 || !frustum.IntersectsSphere(li.position, li.range)))
      continue;
    _lightScratch.push_back(li);
  }
  auto key = [&](const LightItem& l) {
    return l.type == LightItem::Directional ? -1.0f : glm::length(l.position - focus);
  };
  size_t keep = std::min(_lightScratch.size(), static_cast<size_t>(std::max(slots, 0)));
  std::partial_sort(_lightScratch.begin(), _lightScratch.begin() + static_cast<std::ptrdiff_t>(keep),
                    _lightScratch.end(), [&](const LightItem& a, const LightItem& b) { return key(a) < key(b); });
  out.lights.insert(out.lights.end(), _lightScratch.begin(), _lightScratch.begin() + static_cast<std::ptrdiff_t>(keep));

  // What may throw a shadow: every opaque thing, in view or not, except what
  // glows (a lamp's own fixture would hide its light).
  for (const auto& c : _candidates)
    if (!c.transparent && c.item.emission == glm::vec3(0)) out.casters.push_back(c.item);
  _casterBoxes.clear();
  for (const auto& c : _candidates)
    if (!c.transparent && c.item.emission == glm::vec3(0)) _casterBoxes.push_back({c.center, c.halfExtents});
  PlanShadows(out);
}

float FrameBuilder::LampFactor(const LampRule& rule, std::string_view room, glm::vec3 roomAt, glm::vec3 lampAt,
                               float t) {
  // Positions to a stable number: the maze puts a room at the same place on
  // every client, so every client sees the same lamps fail.
  auto hash = [](glm::vec3 p, uint32_t salt) {
    uint32_t h = salt;
    for (int i = 0; i < 3; ++i) {
      auto q = static_cast<int32_t>(std::lround(p[i] * 10.0f));
      h ^= static_cast<uint32_t>(q) + 0x9e3779b9u + (h << 6) + (h >> 2);
      h *= 0x85ebca6bu;
      h ^= h >> 13;
    }
    return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
  };
  bool protectedRoom = false;
  for (const std::string& name : rule.alwaysLit)
    if (name == room) protectedRoom = true;
  if (!protectedRoom && hash(roomAt, 17) < rule.darkRoomShare) return 0;
  float own = hash(lampAt, 91);
  if (own >= rule.flickerShare) return 1;
  // A failing tube: mostly on, with stutters and short black-outs.
  float n = stb_perlin_noise3(t * rule.flickerSpeed, own * 97.0f, 0.5f, 0, 0, 0);
  float slow = stb_perlin_noise3(t * 0.7f, own * 53.0f, 3.5f, 0, 0, 0);
  if (slow < -0.25f) return 0.05f;
  return std::clamp(0.75f + 1.2f * n, 0.1f, 1.0f);
}

void FrameBuilder::PlanShadows(FrameData& out) {
  const QualityLevel& q = _settings.Level();
  int want = std::min(q.shadowLights, 4);
  if (want <= 0) return;
  // The flashlight first (the spot nearest the eye), then the nearest lamps.
  std::vector<size_t> order;
  for (size_t i = 0; i < out.lights.size(); ++i)
    if (out.lights[i].type != LightItem::Directional && out.lights[i].range > 0) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    bool sa = out.lights[a].type == LightItem::Spot, sb = out.lights[b].type == LightItem::Spot;
    return sa != sb ? sa : false;
  });
  // The lamp the player carries sits inside the character: its shadow would be the character's own inside.
  for (size_t i : order) {
    if (static_cast<int>(out.shadows.size()) >= want) break;
    LightItem& l = out.lights[i];
    if (l.type == LightItem::Point && glm::length(l.position - out.view.position) < 1.5f) continue;
    ShadowView sv;
    const float nearPlane = 0.05f;
    if (l.type == LightItem::Spot) {
      glm::vec3 dir = glm::normalize(l.direction);
      glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
      float half = std::acos(std::clamp(l.spotCos, -1.0f, 1.0f));
      float fov = std::clamp(2 * half + glm::radians(8.0f), glm::radians(10.0f), glm::radians(150.0f));
      sv.viewProj =
          glm::perspectiveLH_NO(fov, 1.0f, nearPlane, l.range) * glm::lookAtLH(l.position, l.position + dir, up);
    } else {
      // A ceiling lamp: what is below it, a wide cone down.
      sv.viewProj = glm::perspectiveLH_NO(glm::radians(150.0f), 1.0f, nearPlane, l.range) *
                    glm::lookAtLH(l.position, l.position + glm::vec3(0, -1, 0), glm::vec3(0, 0, 1));
    }
    Frustum f(sv.viewProj);
    for (size_t k = 0; k < _casterBoxes.size(); ++k)
      if (f.IntersectsBox(_casterBoxes[k].first, _casterBoxes[k].second))
        sv.casters.push_back(static_cast<uint32_t>(k));
    l.shadow = static_cast<int>(out.shadows.size());
    out.shadows.push_back(std::move(sv));
  }
}

}  // namespace doz::desktop
