#pragma once
// A point of view: what a renderer needs to draw the world through the
// object's transform (it looks along the object's forward axis, y up).
// Plain data; the camera rig of the match moves the object.
#include <glm/vec2.hpp>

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
  // The picture's size in pixels: the window's on desktop (set every frame),
  // a full-HD picture where nothing draws.
  glm::vec2 pixelSize() const { return _pixelSize; }
  void SetPixelSize(glm::vec2 size) {
    if (size.x >= 1 && size.y >= 1) _pixelSize = size;
  }

 private:
  float _fieldOfView = 60;
  float _near = 0.1f;
  float _far = 200;
  int _depth = 0;
  glm::vec2 _pixelSize{1920, 1080};
};

}  // namespace doz
