/*
 * Keeps a pool of markers over world objects. AddMarkerView fills the pool, ShowMarker ties a free
 * entry to a target and HideMarker frees it. While there is a local player, LateUpdate runs the
 * active entries through Place, which projects the target to screen pixels, converts those to
 * canvas units and sets the view's position, scale and visibility.
 */
#include "ui/WorldMarkersController.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Transform.h"
#include "engine/ui/RectTransform.h"

namespace doz {

glm::vec3 ScreenProjection::WorldToScreenPoint(glm::vec3 world) const {
  Transform* cam = camera.Get();
  // Without a camera the negative depth makes Place hide the marker.
  if (!cam) return {0, 0, -1};
  glm::vec3 local = glm::inverse(cam->rotation()) * (world - cam->position());
  float depth = local.z;
  float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
  float aspect = pixelSize.y > 0 ? pixelSize.x / pixelSize.y : 1.0f;
  // Behind the camera the picture flips; the depth says so and the caller hides it.
  float d = std::abs(depth) < 1e-6f ? 1e-6f : depth;
  // d * halfHeight is half the picture's height at that depth, so nx and ny run from -1 to 1
  // across the screen. At 60 degrees, a point 10 ahead and 5.77 up gives ny = 1, the top edge.
  float nx = local.x / (d * halfHeight * aspect);
  float ny = local.y / (d * halfHeight);
  return {(nx + 1) * 0.5f * pixelSize.x, (ny + 1) * 0.5f * pixelSize.y, depth};
}

void WorldSpaceMarker::Enable(GameObject& target) {
  Target = &target;
  IsActive = true;
  if (GameObject* v = View.Get()) v->SetActive(true);
}

void WorldSpaceMarker::Disable() {
  Target.Reset();
  IsActive = false;
  if (GameObject* v = View.Get()) v->SetActive(false);
}

void WorldSpaceMarker::Place(glm::vec3 from, const ScreenProjection& projection, glm::vec2 rectSize) {
  GameObject* target = Target.Get();
  GameObject* view = View.Get();
  if (!target || !view) return;
  glm::vec3 at = target->transform().position();
  float d = glm::distance(from, at);
  // Full size up to 3.5 away, then linear: 16 gives 0.5, and from 21 on it stays at 0.3.
  float scale = std::clamp((d - MinDistance) / -MaxDistance + 1, MinScale, 1.0f);
  glm::vec3 screen = projection.WorldToScreenPoint(at);
  if (auto* rect = view->GetComponent<RectTransform>()) {
    glm::vec2 pos{projection.pixelSize.x > 0 ? screen.x / projection.pixelSize.x * rectSize.x : 0,
                  projection.pixelSize.y > 0 ? screen.y / projection.pixelSize.y * rectSize.y : 0};
    // Kept inside the screen whole: a marker at an edge is not cut in half.
    glm::vec2 half = glm::min(rect->sizeDelta() * scale * 0.5f, rectSize * 0.5f);
    // half is capped at half the canvas, so the lower bound does not pass the upper one, which
    // std::clamp requires.
    rect->SetAnchoredPosition(
        {std::clamp(pos.x, half.x, rectSize.x - half.x), std::clamp(pos.y, half.y, rectSize.y - half.y)});
  }
  view->transform().SetLocalScale({scale, scale, 1});
  // Hidden, not released: the marker keeps its target.
  for (Transform* child : view->transform().children())
    child->gameObject().SetActive(screen.z >= 0 && d >= MinDistance);
}

void WorldMarkersController::AddMarkerView(GameObject& view) {
  WorldSpaceMarker m;
  m.View = &view;
  view.SetActive(false);
  _markers.push_back(std::move(m));
}

const WorldSpaceMarker* WorldMarkersController::MarkerOf(const GameObject& target) const {
  for (auto& m : _markers)
    if (m.IsActive && m.Target.Get() == &target) return &m;
  return nullptr;
}

// A target gets one marker at most; with every view taken the call does nothing.
void WorldMarkersController::ShowMarker(GameObject& target) {
  if (MarkerOf(target)) return;
  for (auto& m : _markers)
    if (!m.IsActive) {
      m.Enable(target);
      return;
    }
}

void WorldMarkersController::HideMarker(GameObject& target) {
  for (auto& m : _markers)
    if (m.IsActive && m.Target.Get() == &target) {
      m.Disable();
      return;
    }
}

void WorldMarkersController::LateUpdate() {
  Transform* player = _localPlayer.Get();
  if (!player) return;
  auto* rect = gameObject().GetComponent<RectTransform>();
  // Without a RectTransform, canvas units equal pixels.
  glm::vec2 size = rect ? rect->rect().size() : _projection.pixelSize;
  for (auto& m : _markers)
    if (m.IsActive) m.Place(player->position(), _projection, size);
}

}  // namespace doz
