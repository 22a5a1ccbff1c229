#pragma once
// A point of view: what a renderer needs to draw the world through the
// object's transform (it looks along the object's forward axis, y up).
// Plain data; the camera rig of the match moves the object.
#include "engine/Component.h"

namespace doz {

class Camera : public Cloneable<Camera> {
 public:
  Camera() = default;
  Camera(float fieldOfView, float nearClipPlane, float farClipPlane)
      : _fieldOfView(fieldOfView), _near(nearClipPlane), _far(farClipPlane) {}

  // Vertical field of view, degrees (kept in 1..179).
  float fieldOfView() const { return _fieldOfView; }
  void SetFieldOfView(float v) { _fieldOfView = v < 1 ? 1 : (v > 179 ? 179 : v); }
  float nearClipPlane() const { return _near; }
  void SetNearClipPlane(float v) { _near = v > 0.001f ? v : 0.001f; }
  float farClipPlane() const { return _far; }
  void SetFarClipPlane(float v) { _far = v; }
  // With several cameras the highest depth is the one drawn.
  int depth() const { return _depth; }
  void SetDepth(int d) { _depth = d; }

 private:
  float _fieldOfView = 60;
  float _near = 0.1f;
  float _far = 200;
  int _depth = 0;
};

}  // namespace doz
