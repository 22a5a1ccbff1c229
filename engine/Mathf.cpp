/*
 * Provides scalar, vector and quaternion helpers that keep no state; the damped springs store
 * their velocity in the caller's variable. The scalar angle helpers build on DeltaAngle, so they
 * take the short way across 360 degrees. In the rotation half, Euler multiplies three AngleAxis
 * turns and EulerAngles takes that product apart through its matrix, so a change to the order of
 * turns in one must be matched in the other.
 */
#include "engine/Mathf.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

namespace doz {
namespace Mathf {

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Works for a falling range too: (10, 0, 2.5) gives -7.5 / -10 = 0.75. Equal ends give 0 instead
// of dividing by zero.
float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) { return a + (b - a) * Clamp01(t); }

float MoveTowards(float current, float target, float maxDelta) {
  // Returning the target itself makes the value land on it exactly, with no rounding left over or
  // stepping back and forth.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

glm::vec3 MoveTowards(glm::vec3 current, glm::vec3 target, float maxDistance) {
  glm::vec3 d = target - current;
  float len = glm::length(d);
  if (len <= maxDistance || len < Epsilon) return target;
  return current + d / len * maxDistance;
}

// floor rounds down, so negative input wraps upwards: Repeat(-30, 360) is -30 + 360 = 330. The
// clamp catches rounding just outside the range.
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

// Folds a range of twice the length: PingPong(5, 3) keeps 5 within 6, then gives 3 - |5 - 3| = 1.
float PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

// From 350 to 10, -340 wraps to 20; from 10 to 350, 340 exceeds 180 and becomes -20.
float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowardsAngle(float current, float target, float maxDelta) {
  float d = DeltaAngle(current, target);
  if (-maxDelta < d && d < maxDelta) return target;
  // The result is not wrapped: from 350 towards 10 by at most 15, the goal is 370 and the result
  // 365.
  return MoveTowards(current, current + d, maxDelta);
}

bool Approximately(float a, float b) {
  // The tolerance grows with the larger value, but below a magnitude of 8 the fixed 8e-6 applies,
  // so numbers near zero can still match.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8.0f);
}

float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Approximates e^-x without calling exp: for x = 1 it gives 1 / 2.715, about 0.368.
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original = target;
  float maxChange = maxSpeed * smoothTime;
  change = Clamp(change, -maxChange, maxChange);
  // Once the change is capped, the spring pulls towards a nearer, temporary target; `original`
  // keeps the real one for the overshoot test.
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // Never overshoot the target.
  if ((original - current > 0.0f) == (output > original)) {
    output = original;
    velocity = deltaTime > 0 ? (output - original) / deltaTime : 0.0f;
  }
  return output;
}

glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime, float deltaTime,
                     float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  // Capping the length rather than each axis keeps the direction of travel.
  glm::vec3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  glm::vec3 original = target;
  target = current - change;
  glm::vec3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  glm::vec3 output = target + (change + temp) * exp;
  // A positive dot product means the output lies beyond the target, seen from the starting point.
  if (glm::dot(original - current, output - original) > 0.0f) {
    output = original;
    velocity = deltaTime > 0 ? (output - original) / deltaTime : glm::vec3(0);
  }
  return output;
}

float Angle(glm::vec3 from, glm::vec3 to) {
  float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the ratio slightly past 1, where acos would return NaN.
  float c = Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
  return std::acos(c) * Rad2Deg;
}

float SignedAngle(glm::vec3 from, glm::vec3 to, glm::vec3 axis) {
  float a = Angle(from, to);
  // cross(+z, +x) = +y: turning forward to right about up is positive.
  float s = glm::dot(axis, glm::cross(from, to)) < 0.0f ? -1.0f : 1.0f;
  return a * s;
}

glm::vec3 ClampMagnitude(glm::vec3 v, float maxLength) {
  float l2 = glm::dot(v, v);
  if (l2 > maxLength * maxLength) return v / std::sqrt(l2) * maxLength;
  return v;
}

glm::vec3 ProjectOnPlane(glm::vec3 v, glm::vec3 normal) {
  float n2 = glm::dot(normal, normal);
  if (n2 < Epsilon) return v;
  // Dividing by the squared length lets the normal have any length that passes the check above.
  return v - normal * (glm::dot(v, normal) / n2);
}

bool IsFinite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace Mathf

namespace Rotation {

Quat Identity() { return Quat(1, 0, 0, 0); }

Quat AngleAxis(float degrees, glm::vec3 axis) {
  float l = glm::length(axis);
  if (l < Mathf::Epsilon) return Identity();
  return glm::angleAxis(degrees * Mathf::Deg2Rad, axis / l);
}

Quat Euler(float x, float y, float z) {
  return AngleAxis(y, Mathf::Up) * AngleAxis(x, Mathf::Right) * AngleAxis(z, Mathf::Forward);
}
Quat Euler(glm::vec3 d) { return Euler(d.x, d.y, d.z); }

glm::vec3 EulerAngles(const Quat& qIn) {
  Quat q = glm::normalize(qIn);
  glm::mat3 m = glm::mat3_cast(q);  // m[col][row]
  // R = Ry * Rx * Rz; row 1, col 2 holds -sin(x).
  float sx = -m[2][1];
  sx = Mathf::Clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold roll into yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    // Near a pitch of 90 degrees, yaw and roll turn about almost the same line, so only their
    // combination can be recovered; roll is set to 0 and yaw carries it all.
    z = 0.0f;
  }
  auto wrap = [](float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative angle would otherwise come out as almost 360 instead of 0.
    if (r >= 360.0f - 1e-4f) r = 0.0f;
    return r;
  };
  return {wrap(x * Mathf::Rad2Deg), wrap(y * Mathf::Rad2Deg), wrap(z * Mathf::Rad2Deg)};
}

Quat LookRotation(glm::vec3 forward, glm::vec3 up) {
  float fl = glm::length(forward);
  if (fl < Mathf::Epsilon) return Identity();
  glm::vec3 f = forward / fl;
  glm::vec3 r = glm::cross(up, f);
  if (glm::length(r) < Mathf::Epsilon) {
    // Looking straight along up: pick any right that is perpendicular.
    r = glm::cross(std::fabs(f.z) < 0.9f ? Mathf::Forward : Mathf::Right, f);
  }
  r = glm::normalize(r);
  // Up is rebuilt from the other two axes, because the given `up` need not be perpendicular to
  // forward.
  glm::vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: images of +x, +y, +z
  return glm::normalize(glm::quat_cast(m));
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, Mathf::Clamp01(t)); }

float Angle(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped.
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  d = std::min(d, 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = Angle(from, to);
  // Angle reports 0 for differences below roughly 0.16 degrees, so the last small step snaps to
  // the goal and the division below never sees zero.
  if (angle == 0.0f) return to;
  return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quat FromToRotation(glm::vec3 from, glm::vec3 to) {
  glm::vec3 a = glm::normalize(from), b = glm::normalize(to);
  float d = glm::dot(a, b);
  if (d > 1.0f - 1e-6f) return Identity();
  // For opposite vectors the cross product vanishes and gives no axis, so a half turn about some
  // perpendicular axis is used; Up replaces Right when `a` lies along x.
  if (d < -1.0f + 1e-6f) {
    glm::vec3 axis = glm::cross(Mathf::Right, a);
    if (glm::length(axis) < 1e-6f) axis = glm::cross(Mathf::Up, a);
    return glm::angleAxis(Mathf::PI, glm::normalize(axis));
  }
  glm::vec3 c = glm::cross(a, b);
  // With unit vectors, (1 + cos, sin * axis) points the same way as the half-angle quaternion, so
  // normalising is enough. At 90 degrees, (1, axis) becomes 0.707 for both parts.
  return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

}  // namespace Rotation
}  // namespace doz
