#include "engine/physics/ShapeTouch.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace doz {
namespace {

struct Segment {
  glm::vec3 p, q;
};

// Spheres and capsules are a core segment (a point for a sphere) grown by a radius.
Segment CoreOf(const Solid& s) {
  if (s.kind != Solid::Kind::Capsule) return {s.center, s.center};
  glm::vec3 up = s.rotation * glm::vec3(0, s.halfHeight, 0);
  return {s.center - up, s.center + up};
}

// Closest distance between two segments (either may be a point).
float SegmentDistance(const Segment& a, const Segment& b) {
  glm::vec3 d1 = a.q - a.p, d2 = b.q - b.p, r = a.p - b.p;
  float aa = glm::dot(d1, d1), ee = glm::dot(d2, d2), f = glm::dot(d2, r);
  constexpr float kTiny = 1e-12f;
  float s = 0, t = 0;
  if (aa <= kTiny && ee <= kTiny) return glm::length(r);
  if (aa <= kTiny) {
    t = std::clamp(f / ee, 0.0f, 1.0f);
  } else {
    float c = glm::dot(d1, r);
    if (ee <= kTiny) {
      s = std::clamp(-c / aa, 0.0f, 1.0f);
    } else {
      float bb = glm::dot(d1, d2), denom = aa * ee - bb * bb;
      s = denom > kTiny ? std::clamp((bb * f - c * ee) / denom, 0.0f, 1.0f) : 0.0f;
      t = (bb * s + f) / ee;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / aa, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((bb - c) / aa, 0.0f, 1.0f);
      }
    }
  }
  return glm::length((a.p + d1 * s) - (b.p + d2 * t));
}

Touch ByDistance(float lowest, float highest, float reach, float band) {
  if (highest < reach - band) return Touch::Touching;
  if (lowest > reach + band) return Touch::Apart;
  return Touch::Unsure;
}

// A segment against a box, both in the box's frame: the distance from a point
// of the segment to the box is convex along it, so a golden-section search
// brackets the least one; the bracket's width bounds how far off it can be.
Touch SegmentBox(const Segment& s, glm::vec3 half, float radius, float band) {
  auto distance = [&](float t) {
    glm::vec3 p = s.p + (s.q - s.p) * t;
    return glm::length(p - glm::clamp(p, -half, half));
  };
  float length = glm::length(s.q - s.p);
  if (length < 1e-6f) {
    float d = distance(0);
    return ByDistance(d, d, radius, band);
  }
  constexpr float kGolden = 0.618034f;
  float lo = 0, hi = 1;
  float x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
  float f1 = distance(x1), f2 = distance(x2);
  float best = std::min({distance(0), distance(1), f1, f2});
  for (int i = 0; i < 40 && best >= radius - band; ++i) {
    if (f1 < f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - kGolden * (hi - lo);
      f1 = distance(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + kGolden * (hi - lo);
      f2 = distance(x2);
    }
    best = std::min({best, f1, f2});
  }
  // The distance changes by at most the segment's length per unit of t.
  return ByDistance(best - length * (hi - lo), best, radius, band);
}

// Separating axes of two boxes: apart when one axis parts them by more than
// the band; touching when every axis (the faces' and the edges' crossings)
// overlaps by more than it.
Touch BoxBox(const Solid& a, const Solid& b, float band) {
  glm::mat3 ra = glm::mat3_cast(a.rotation), rb = glm::mat3_cast(b.rotation);
  glm::vec3 between = b.center - a.center;
  float scale = glm::length(between) + a.halfExtents.x + a.halfExtents.y + a.halfExtents.z + b.halfExtents.x +
                b.halfExtents.y + b.halfExtents.z;
  float worstOverlap = -1e30f;  // the largest gap (a gap is a negative overlap)
  bool skipped = false;
  auto axis = [&](glm::vec3 l) {
    float gap = std::abs(glm::dot(between, l));
    for (int i = 0; i < 3; ++i)
      gap -= a.halfExtents[i] * std::abs(glm::dot(ra[i], l)) + b.halfExtents[i] * std::abs(glm::dot(rb[i], l));
    worstOverlap = std::max(worstOverlap, gap);
  };
  for (int i = 0; i < 3; ++i) axis(ra[i]);
  for (int i = 0; i < 3; ++i) axis(rb[i]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      glm::vec3 c = glm::cross(ra[i], rb[j]);
      float len = glm::length(c);
      // Nearly parallel edges: their crossing is too noisy to trust, and the
      // faces' axes part such boxes nearly as well (by the slack below).
      if (len < 1e-3f) {
        skipped = true;
        continue;
      }
      axis(c / len);
    }
  if (worstOverlap > band) return Touch::Apart;
  float slack = skipped ? 2e-3f * scale : 0.0f;
  if (worstOverlap < -band - slack) return Touch::Touching;
  return Touch::Unsure;
}

glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

}  // namespace

bool SolidOf(const btCollisionObject& o, Solid& out, float& slack) {
  const btCollisionShape* shape = o.getCollisionShape();
  const btTransform& xf = o.getWorldTransform();
  out.center = Glm(xf.getOrigin());
  btQuaternion q = xf.getRotation();
  out.rotation = glm::quat(q.w(), q.x(), q.y(), q.z());
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      auto* box = static_cast<const btBoxShape*>(shape);
      out.kind = Solid::Kind::Box;
      out.halfExtents = Glm(box->getHalfExtentsWithMargin());
      float margin = box->getMargin();
      // A box thinner than its rounding is not the box it says it is.
      if (out.halfExtents.x < 2 * margin || out.halfExtents.y < 2 * margin || out.halfExtents.z < 2 * margin)
        return false;
      slack += margin;
      return true;
    }
    case SPHERE_SHAPE_PROXYTYPE:
      out.kind = Solid::Kind::Sphere;
      out.radius = static_cast<const btSphereShape*>(shape)->getRadius();
      return true;
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* capsule = static_cast<const btCapsuleShape*>(shape);
      if (capsule->getUpAxis() != 1) return false;
      out.kind = Solid::Kind::Capsule;
      out.radius = capsule->getRadius();
      out.halfHeight = capsule->getHalfHeight();
      return true;
    }
    default: return false;
  }
}

Touch ClassifyTouch(const Solid& a, const Solid& b, float band) {
  using K = Solid::Kind;
  if (a.kind == K::Box && b.kind == K::Box) return BoxBox(a, b, band);
  if (a.kind != K::Box && b.kind != K::Box) {
    float d = SegmentDistance(CoreOf(a), CoreOf(b));
    return ByDistance(d, d, a.radius + b.radius, band);
  }
  const Solid& box = a.kind == K::Box ? a : b;
  const Solid& round = a.kind == K::Box ? b : a;
  Segment core = CoreOf(round);
  glm::quat toBox = glm::inverse(box.rotation);
  Segment local{toBox * (core.p - box.center), toBox * (core.q - box.center)};
  return SegmentBox(local, box.halfExtents, round.radius, band);
}

}  // namespace doz
