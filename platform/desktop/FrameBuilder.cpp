/*
 * Turns the scene into a sorted, culled draw list. Build gathers visible meshes as candidates with
 * world boxes, picks a view, then culls the candidates against that view's frustum and splits them
 * into opaque and transparent lists. The view has to come after the gathering, because the
 * overview camera is fitted to the bounds of the candidates. Lamps are filtered by the same
 * frustum and cut to the configured number. The candidate and lamp buffers are members, so their
 * memory is reused between frames.
 */
#include "platform/desktop/FrameBuilder.h"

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

namespace doz::desktop {

// Leaves the view, ambient and fog alone, since Build overwrites them each time. Clearing the
// vectors keeps their capacity.
void FrameData::Clear() {
  opaque.clear();
  transparent.clear();
  lights.clear();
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
  out.ambient = _settings.ambient;
  out.fogColor = _settings.fogColor;
  out.fogStart = _settings.fogStart;
  out.fogEnd = _settings.fogEnd;
  // Written as a negation so that NaN is caught along with zero and negative values.
  if (!(aspect > 0)) aspect = 1;

  // Every visible mesh with its world box.
  _candidates.clear();
  // Starts inverted so the first box sets both corners. With no candidates it stays inverted,
  // which is why the empty case below uses fixed bounds.
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (MeshRenderer* r : app.FindObjectsOfType<MeshRenderer>()) {
    if (!r->enabled()) continue;
    const Material& mat = _materials.Find(r->material());
    if (mat.color.a <= 0) continue;
    auto choice = _meshes.Choose(r->mesh(), r->size());
    Candidate c;
    c.item.mesh = choice.mesh;
    // The unit mesh is scaled, shifted to the renderer's local center, then placed in the world.
    c.item.model = WorldMatrix(r->transform()) * glm::translate(glm::mat4(1), r->center()) *
                   glm::scale(glm::mat4(1), choice.scale);
    c.item.color = mat.color;
    c.item.emission = mat.emission;
    c.transparent = mat.color.a < 1;
    // The unit mesh's box (half 0.5) through the matrix.
    const glm::mat4& m = c.item.model;
    c.center = glm::vec3(m[3]);
    // Summing the absolute columns gives the axis-aligned box around the rotated one: a cube of
    // side 2 turned 45° about y gets an x half extent of 0.5 * (1.41 + 1.41) = 1.41.
    c.halfExtents = 0.5f * (glm::abs(glm::vec3(m[0])) + glm::abs(glm::vec3(m[1])) + glm::abs(glm::vec3(m[2])));
    lo = glm::min(lo, c.center - c.halfExtents);
    hi = glm::max(hi, c.center + c.halfExtents);
    _candidates.push_back(c);
  }
  out.considered = _candidates.size();

  // The scene's camera with the highest depth, else the overview.
  const Camera* camera = nullptr;
  // The comparison is strict, so among equal depths the first camera found wins.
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
  // Grouping by mesh saves vertex array switches, and near to far lets the depth test reject
  // hidden pixels early. Blending needs strict far to near order, so the transparent list ignores
  // the mesh.
  std::sort(out.opaque.begin(), out.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.mesh != b.mesh ? a.mesh < b.mesh : a.distance < b.distance;
  });
  std::sort(out.transparent.begin(), out.transparent.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

  // The lamps that reach the view, nearest first to the middle of what the eye
  // sees clearly (where the fog begins): the lamp of the room looked into wins
  // over one behind the wall at the viewer's back. The player's own is among them.
  int slots = _settings.maxLights;
  // With fogStart at 10, a lamp 12 ahead is 2 from the focus, while one 3 behind the eye is 13
  // away and ranks lower.
  const glm::vec3 focus = eye + out.view.forward * _settings.fogStart;
  _lightScratch.clear();
  for (Light* l : app.FindObjectsOfType<Light>()) {
    if (!l->enabled() || l->intensity() <= 0) continue;
    LightItem li;
    li.type = static_cast<int>(l->type());
    li.position = l->transform().position();
    li.direction = l->transform().forward();
    li.color = l->color() * l->intensity();
    li.range = l->range();
    // The angle is the full cone: 60° gives cos(30°), about 0.87.
    li.spotCos = li.type == LightItem::Spot ? std::cos(glm::radians(l->spotAngle() * 0.5f)) : -1.0f;
    // A lamp outside the view still counts if its range reaches in. Directional lights have no
    // position to test.
    if (li.type != LightItem::Directional && (li.range <= 0 || !frustum.IntersectsSphere(li.position, li.range)))
      continue;
    _lightScratch.push_back(li);
  }
  // Distances are never negative, so -1 puts directional lights ahead of every lamp.
  auto key = [&](const LightItem& l) {
    return l.type == LightItem::Directional ? -1.0f : glm::length(l.position - focus);
  };
  // Bounded by the number found and by zero, which keeps the iterators below in range even for a
  // negative setting.
  size_t keep = std::min(_lightScratch.size(), static_cast<size_t>(std::max(slots, 0)));
  std::partial_sort(_lightScratch.begin(), _lightScratch.begin() + static_cast<std::ptrdiff_t>(keep),
                    _lightScratch.end(), [&](const LightItem& a, const LightItem& b) { return key(a) < key(b); });
  out.lights.insert(out.lights.end(), _lightScratch.begin(), _lightScratch.begin() + static_cast<std::ptrdiff_t>(keep));
}

}  // namespace doz::desktop
