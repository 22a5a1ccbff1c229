#pragma once
// Whether two trigger-pair shapes touch, decided in closed form where the
// answer is clear. The world asks the narrow phase only about the pairs this
// leaves unsure: those whose surfaces come within `band` of touching, where a
// closed form and the narrow phase could round differently. Everywhere else
// both give the same answer, so a pair's enter and leave calls come on the
// same steps either way.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

class btCollisionObject;

namespace doz {

struct Solid {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Sphere;
  glm::vec3 center{0};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 halfExtents{0};  // a box's
  float radius = 0;          // a sphere's or a capsule's
  float halfHeight = 0;      // a capsule's straight part, half of it, along its local y
};

enum class Touch { Apart, Touching, Unsure };

Touch ClassifyTouch(const Solid& a, const Solid& b, float band);

// The solid a Bullet object is, where it is a box, a sphere or an upright
// capsule. `slack` grows by how far Bullet's rounding of a box's edges and
// corners (by its margin) can move its surface from the sharp box's.
bool SolidOf(const btCollisionObject& o, Solid& out, float& slack);

}  // namespace doz
