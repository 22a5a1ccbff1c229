#pragma once
// Layout of a widget inside its parent's rectangle: anchors, pivot, size and
// anchored position. Hierarchy, sibling order (draw order), scale and angles
// are those of the object's Transform.
#include <glm/vec2.hpp>

#include "engine/Component.h"

namespace doz {

struct UiRect {
  glm::vec2 min{0}, max{0};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class RectTransform : public Cloneable<RectTransform> {
 public:
  RectTransform() = default;

  glm::vec2 anchorMin() const { return _anchorMin; }
  void SetAnchorMin(glm::vec2 v) { _anchorMin = v; }
  glm::vec2 anchorMax() const { return _anchorMax; }
  void SetAnchorMax(glm::vec2 v) { _anchorMax = v; }
  glm::vec2 pivot() const { return _pivot; }
  void SetPivot(glm::vec2 v) { _pivot = v; }
  glm::vec2 sizeDelta() const { return _sizeDelta; }
  void SetSizeDelta(glm::vec2 v) { _sizeDelta = v; }
  glm::vec2 anchoredPosition() const { return _anchoredPosition; }
  void SetAnchoredPosition(glm::vec2 v) { _anchoredPosition = v; }
  // Both anchors at once, and a fixed size.
  void SetAnchors(glm::vec2 v) { _anchorMin = _anchorMax = v; }
  void SetSize(glm::vec2 size);

  // The rectangle in canvas units (y up, origin at the canvas's lower left).
  UiRect rect() const;

 private:
  glm::vec2 _anchorMin{0.5f}, _anchorMax{0.5f}, _pivot{0.5f};
  glm::vec2 _sizeDelta{100, 100};
  glm::vec2 _anchoredPosition{0};
};

}  // namespace doz
