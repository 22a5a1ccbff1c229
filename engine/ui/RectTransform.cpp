/*
 * Computes a widget's rectangle from its parent's, going up the hierarchy recursively on each call
 * with nothing cached, so a change to an ancestor shows at once.
 */
#include "engine/ui/RectTransform.h"

#include "engine/GameObject.h"
#include "engine/ui/Widgets.h"

namespace doz {

void RectTransform::SetSize(glm::vec2 size) {
  // With anchors apart, the size is relative to the parent's stretch.
  UiRect parent;
  if (Transform* p = transform().parent())
    if (auto* prt = p->gameObject().GetComponent<RectTransform>()) parent = prt->rect();
  // With anchors 0 and 1 in a parent 800 wide, a size of 600 stores -200.
  _sizeDelta = size - parent.size() * (_anchorMax - _anchorMin);
}

UiRect RectTransform::rect() const {
  UiRect parent;
  Transform* p = transform().parent();
  if (p) {
    if (auto* prt = p->gameObject().GetComponent<RectTransform>())
      parent = prt->rect();
    else if (auto* canvas = p->gameObject().GetComponent<Canvas>())
      parent.max = canvas->size();
  } else if (auto* canvas = GetComponent<Canvas>()) {
    // A canvas root covers the canvas.
    return {{0, 0}, canvas->size()};
  }
  glm::vec2 lo = parent.min + parent.size() * _anchorMin;
  glm::vec2 hi = parent.min + parent.size() * _anchorMax;
  glm::vec2 size = (hi - lo) + _sizeDelta;
  // In a parent from 0 to 800 with both anchors at 0.5, a width of 100 and no offset, a pivot of
  // 0.5 gives 350..450 and a pivot of 0 gives 400..500.
  glm::vec2 pivotAt = lo + (hi - lo) * _pivot + _anchoredPosition;
  UiRect r;
  r.min = pivotAt - size * _pivot;
  r.max = r.min + size;
  return r;
}

}  // namespace doz
