#pragma once
// Markers that point at objects in the world (a caged ally, a lift part): each
// follows one target, placed where the match camera sees it, smaller with
// distance, and hidden when the target is behind the camera or close by.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace doz {

class RectTransform;
class Transform;

// A perspective camera as a transform and a vertical field of view; the
// screen is the canvas's pixel size. Forward is +z, up +y.
struct ScreenProjection {
  Ref<Transform> camera;
  float fieldOfView = 60.0f;
  glm::vec2 pixelSize{1920, 1080};

  // Pixels from the lower left, and the depth in front of the camera (negative behind).
  glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
};

class WorldSpaceMarker {
 public:
  static constexpr float MinScale = 0.3f;
  static constexpr float MinDistance = 3.5f;
  static constexpr float MaxDistance = 25.0f;

  Ref<GameObject> Target;
  bool IsActive = false;
  Ref<GameObject> View;

  void Enable(GameObject& target);
  void Disable();
  // Places the view for a local player at `from`, through `projection`, on a canvas rect of `rectSize`.
  void Place(glm::vec3 from, const ScreenProjection& projection, glm::vec2 rectSize);
};

class WorldMarkersController : public Component {
 public:
  // Configuration: the marker views (one per marker) and the projection.
  std::vector<WorldSpaceMarker> _markers;
  ScreenProjection _projection;
  // The local player's character, for the distances.
  Ref<Transform> _localPlayer;

  void AddMarkerView(GameObject& view);
  void ShowMarker(GameObject& target);
  void HideMarker(GameObject& target);
  void LateUpdate() override;

  const WorldSpaceMarker* MarkerOf(const GameObject& target) const;
};

}  // namespace doz
