#pragma once
// A light source placed in the world (room lamps, the lift, the light a
// player carries). Only the renderer reads it.
#include <glm/vec3.hpp>

#include "engine/Component.h"

namespace doz {

class Light : public Cloneable<Light> {
 public:
  enum class Type { Point = 0, Spot = 1, Directional = 2 };
  Light() = default;
  Light(Type type, glm::vec3 color, float range, float intensity)
      : _type(type), _color(color), _range(range), _intensity(intensity) {}

  Type type() const { return _type; }
  void SetType(Type t) { _type = t; }
  glm::vec3 color() const { return _color; }
  void SetColor(glm::vec3 c) { _color = c; }
  // Metres beyond which a point or spot light adds nothing.
  float range() const { return _range; }
  void SetRange(float r) { _range = r > 0 ? r : 0; }
  float intensity() const { return _intensity; }
  void SetIntensity(float i) { _intensity = i > 0 ? i : 0; }
  // Full cone angle of a spot light, degrees; it shines along the object's forward axis.
  float spotAngle() const { return _spotAngle; }
  void SetSpotAngle(float a) { _spotAngle = a; }

 private:
  Type _type = Type::Point;
  glm::vec3 _color{1, 1, 1};
  float _range = 10;
  float _intensity = 1;
  float _spotAngle = 60;
};

}  // namespace doz
