#pragma once
// Math helpers on GLM. Axis convention of the whole game: y is up, +z is
// forward, +x is right. Euler angles are degrees, applied z, then x, then y
// (roll, pitch, yaw); a positive yaw turns +z towards +x, a positive pitch
// tilts +z downwards.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace doz {

using Quat = glm::quat;

namespace Mathf {

constexpr float PI = 3.14159265358979323846f;
constexpr float Deg2Rad = PI / 180.0f;
constexpr float Rad2Deg = 180.0f / PI;
constexpr float Epsilon = 1e-6f;

inline constexpr glm::vec3 Up{0, 1, 0};
inline constexpr glm::vec3 Forward{0, 0, 1};
inline constexpr glm::vec3 Right{1, 0, 0};

float Clamp(float v, float lo, float hi);
int Clamp(int v, int lo, int hi);
float Clamp01(float v);
// Interpolation with t clamped to [0, 1].
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float v);
glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t);
float MoveTowards(float current, float target, float maxDelta);
glm::vec3 MoveTowards(glm::vec3 current, glm::vec3 target, float maxDistance);
// Shortest difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);
bool Approximately(float a, float b);
// Every component is a number (no NaN, no infinity).
bool IsFinite(glm::vec3 v);
float Repeat(float t, float length);
float PingPong(float t, float length);
float Sign(float v);  // 1 for v >= 0, else -1

// Critically damped spring towards target; velocity is carried by the caller.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);
glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime, float deltaTime,
                     float maxSpeed = 1e30f);

// Unsigned angle between two vectors in degrees, [0, 180].
float Angle(glm::vec3 from, glm::vec3 to);
// Angle from `from` to `to` in degrees, positive when turning clockwise about `axis`
// as seen looking down the axis (so about Up, +z to +x is +90).
float SignedAngle(glm::vec3 from, glm::vec3 to, glm::vec3 axis);

glm::vec3 ClampMagnitude(glm::vec3 v, float maxLength);
glm::vec3 ProjectOnPlane(glm::vec3 v, glm::vec3 normal);

}  // namespace Mathf

namespace Rotation {

Quat Identity();
Quat Euler(float x, float y, float z);
Quat Euler(glm::vec3 degrees);
// Euler angles in degrees, each in [0, 360), the inverse of Euler().
glm::vec3 EulerAngles(const Quat& q);
Quat AngleAxis(float degrees, glm::vec3 axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
Quat LookRotation(glm::vec3 forward, glm::vec3 up = Mathf::Up);
// Spherical interpolation with t clamped to [0, 1].
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float Angle(const Quat& a, const Quat& b);
Quat FromToRotation(glm::vec3 from, glm::vec3 to);

}  // namespace Rotation

}  // namespace doz
