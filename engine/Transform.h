#pragma once
// Position, rotation and scale of an object, relative to its parent.
#include <cstdint>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Mathf.h"

namespace doz {

class Transform : public Component {
 public:
  Transform() {}

  glm::vec3 localPosition() const { return _localPosition; }
  void SetLocalPosition(glm::vec3 p) {
    _localPosition = p;
    Moved();
  }
  Quat localRotation() const { return _localRotation; }
  void SetLocalRotation(Quat q) {
    _localRotation = glm::normalize(q);
    Moved();
  }
  glm::vec3 localScale() const { return _localScale; }
  void SetLocalScale(glm::vec3 s) {
    _localScale = s;
    Moved();
  }
  glm::vec3 localEulerAngles() const { return Rotation::EulerAngles(_localRotation); }
  void SetLocalEulerAngles(glm::vec3 e) {
    _localRotation = Rotation::Euler(e);
    Moved();
  }

  glm::vec3 position() const {
    Refresh();
    return _worldPosition;
  }
  void SetPosition(glm::vec3 world);
  Quat rotation() const {
    Refresh();
    return _worldRotation;
  }
  void SetRotation(Quat world);
  glm::vec3 eulerAngles() const { return Rotation::EulerAngles(rotation()); }
  void SetEulerAngles(glm::vec3 e) { SetRotation(Rotation::Euler(e)); }
  void SetPositionAndRotation(glm::vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
  }
  glm::vec3 lossyScale() const;

  glm::vec3 forward() const { return rotation() * Mathf::Forward; }
  glm::vec3 right() const { return rotation() * Mathf::Right; }
  glm::vec3 up() const { return rotation() * Mathf::Up; }
  void SetForward(glm::vec3 f) { SetRotation(Rotation::LookRotation(f)); }

  glm::vec3 TransformPoint(glm::vec3 local) const;
  glm::vec3 InverseTransformPoint(glm::vec3 world) const;
  glm::vec3 TransformDirection(glm::vec3 local) const { return rotation() * local; }
  glm::vec3 InverseTransformDirection(glm::vec3 world) const { return glm::inverse(rotation()) * world; }

  void Translate(glm::vec3 worldDelta) { SetPosition(position() + worldDelta); }
  // Rotates by Euler degrees about the local axes.
  void Rotate(glm::vec3 eulerDegrees) {
    _localRotation = glm::normalize(_localRotation * Rotation::Euler(eulerDegrees));
    Moved();
  }
  void LookAt(glm::vec3 worldTarget, glm::vec3 up = Mathf::Up);

  Transform* parent() const { return _parent; }
  // worldPositionStays keeps the world position, rotation and (as far as it
  // can) scale; otherwise the local values are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform& root();
  int childCount() const { return static_cast<int>(_children.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return _children; }
  // A descendant by name; "a/b" walks a path.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& other) const;
  // Changes whenever the world pose of this transform may have changed (it,
  // or an ancestor, moved, turned, scaled or was re-parented): a reader that
  // keeps the stamp of what it last read knows when to read again.
  uint32_t worldStamp() const { return _worldStamp; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);

 private:
  friend class App;
  friend class GameObject;
  // Marks the cached world pose of this subtree stale. A stale transform's
  // descendants are all stale (a fresh one's ancestors are all fresh), so the
  // walk stops at the first stale one.
  void Moved() {
    if (!_worldStale) MarkSubtreeStale();
  }
  void MarkSubtreeStale();
  // Recomputes the world pose (ancestors first) if it is stale.
  void Refresh() const {
    if (_worldStale) RefreshWorld();
  }
  void RefreshWorld() const;

  glm::vec3 _localPosition{0};
  Quat _localRotation{1, 0, 0, 0};
  glm::vec3 _localScale{1};
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;
  mutable glm::vec3 _worldPosition{0};
  mutable Quat _worldRotation{1, 0, 0, 0};
  mutable bool _worldStale = true;
  uint32_t _worldStamp = 0;
};

}  // namespace doz
