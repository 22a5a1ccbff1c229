/*
 * Keeps each object's local pose as the source and derives the world pose from it on demand. Pose
 * setters change local values and call Moved, which marks the subtree stale; the next read
 * recomputes position and rotation, ancestors first. World setters convert into the parent's space
 * before storing. Scale is not cached, so lossyScale and the point conversions walk the parent
 * chain on each call.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/App.h"
#include "engine/GameObject.h"

namespace doz {

void Transform::MarkSubtreeStale() {
  _worldStale = true;
  // Rises only when a fresh pose goes stale, so several moves with no read between them count
  // once.
  ++_worldStamp;
  for (Transform* c : _children)
    if (!c->_worldStale) c->MarkSubtreeStale();
}

void Transform::RefreshWorld() const {
  if (!_parent) {
    _worldPosition = _localPosition;
    _worldRotation = _localRotation;
  } else {
    // Supplies the parent's cached rotation, and keeps the rule that a fresh transform has fresh
    // ancestors, on which the early stop in MarkSubtreeStale relies.
    _parent->Refresh();
    // The same sums as walking the chain each time, so a cached pose is bit for bit the walked one.
    _worldRotation = glm::normalize(_parent->_worldRotation * _localRotation);
    _worldPosition = _parent->TransformPoint(_localPosition);
  }
  _worldStale = false;
}

void Transform::SetPosition(glm::vec3 world) {
  _localPosition = _parent ? _parent->InverseTransformPoint(world) : world;
  Moved();
}

void Transform::SetRotation(Quat world) {
  world = glm::normalize(world);
  // World is parent times local, so local is the parent's inverse times world: under a parent
  // turned 90 degrees, a world turn of 120 about the same axis is stored as 30.
  _localRotation = _parent ? glm::normalize(glm::inverse(_parent->rotation()) * world) : world;
  Moved();
}

glm::vec3 Transform::lossyScale() const {
  glm::vec3 s = _localScale;
  for (Transform* p = _parent; p; p = p->_parent) s *= p->_localScale;
  return s;
}

glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
  glm::vec3 p = _localRotation * (local * _localScale) + _localPosition;
  return _parent ? _parent->TransformPoint(p) : p;
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
  glm::vec3 p = _parent ? _parent->InverseTransformPoint(world) : world;
  p = glm::inverse(_localRotation) * (p - _localPosition);
  auto safe = [](float s) { return std::abs(s) < 1e-12f ? 0.0f : 1.0f / s; };
  return p * glm::vec3(safe(_localScale.x), safe(_localScale.y), safe(_localScale.z));
}

void Transform::LookAt(glm::vec3 worldTarget, glm::vec3 up) {
  glm::vec3 d = worldTarget - position();
  if (glm::length(d) > Mathf::Epsilon) SetRotation(Rotation::LookRotation(d, up));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == _parent) return;
  // Refuse cycles: a transform cannot be parented under its own descendant.
  for (Transform* p = parent; p; p = p->_parent)
    if (p == this) {
      app().Log().Error("SetParent refused: {} would become its own ancestor", gameObject().name());
      return;
    }
  // Read before relinking, because afterwards these would be computed from the new parent.
  glm::vec3 wp = position();
  Quat wr = rotation();
  glm::vec3 ws = lossyScale();
  if (_parent) std::erase(_parent->_children, this);
  _parent = parent;
  if (_parent) _parent->_children.push_back(this);
  Moved();
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    glm::vec3 ps = _parent ? _parent->lossyScale() : glm::vec3(1);
    auto div = [](float a, float b) { return std::abs(b) < 1e-12f ? a : a / b; };
    // Divides axis by axis: a world scale of 6 under a parent scale of 2 is stored as 3.
    _localScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    Moved();
  }
  app().RefreshActive(gameObject());
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->_parent) t = t->_parent;
  return *t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return _children[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (Transform* c : _children) {
    if (c->gameObject().name() != head) continue;
    if (slash == std::string_view::npos) return c;
    // When this child lacks the rest of the path, the loop goes on to later siblings of the same
    // name.
    if (Transform* deeper = c->Find(path.substr(slash + 1))) return deeper;
  }
  return nullptr;
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->_parent)
    if (t == &other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!_parent) return 0;
  auto& sib = _parent->_children;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!_parent) return;
  auto& sib = _parent->_children;
  std::erase(sib, this);
  // Clamped after the erase, so the upper limit is the number of other siblings: among 3 children,
  // index 5 becomes 2 and this one goes last.
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

}  // namespace doz
