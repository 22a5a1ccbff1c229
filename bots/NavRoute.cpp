#include "bots/NavRoute.h"

#include <glm/geometric.hpp>

namespace doz::bots {

namespace {
constexpr float kGoalMovedReplan = 1.5f;  // metres the goal may move before a new plan
constexpr float kReplanEvery = 3.0f;      // seconds; the world changes (doors open)
constexpr float kStuckTime = 1.5f;        // seconds without kStuckDistance of progress
constexpr float kStuckDistance = 0.4f;
constexpr float kCornerReached = 0.45f;

float FlatDistance(Vec3 a, Vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

Vec3 FlatDirection(Vec3 from, Vec3 to) {
  glm::vec3 d(to.x - from.x, 0, to.z - from.z);
  float l = glm::length(d);
  return l > 1e-4f ? d / l : glm::vec3(0);
}
}  // namespace

void NavRoute::Clear() {
  _path = {};
  _next = 0;
  _goal.reset();
}

bool NavRoute::Replan(Vec3 position, Vec3 goal, float now) {
  ++_plans;
  _plannedAt = now;
  _goal = goal;
  _next = 1;
  if (!_planner(position, goal, _path)) {
    _path = {};
    return false;
  }
  return true;
}

Vec3 NavRoute::Steer(Vec3 position, Vec3 goal, float arrive, float now) {
  if (FlatDistance(position, goal) <= arrive) {
    _progressAt = position;
    _progressTime = now;
    return Vec3(0);
  }
  bool stuck = false;
  if (FlatDistance(position, _progressAt) >= kStuckDistance) {
    _progressAt = position;
    _progressTime = now;
  } else if (now - _progressTime > kStuckTime) {
    stuck = true;
    ++_stuck;
    _progressAt = position;
    _progressTime = now;
  }
  if (!_goal || FlatDistance(*_goal, goal) > kGoalMovedReplan || now - _plannedAt > kReplanEvery || stuck)
    Replan(position, goal, now);
  if (_path.Empty()) return FlatDirection(position, goal);  // no mesh here: head straight for it
  while (_next < _path.corners.size() && FlatDistance(position, _path.corners[_next]) < kCornerReached) ++_next;
  if (_next >= _path.corners.size()) {
    // The plan ends short of the goal (partial) or the goal is just past its end.
    return _path.partial ? Vec3(0) : FlatDirection(position, goal);
  }
  Vec3 d = FlatDirection(position, _path.corners[_next]);
  if (stuck) {
    // Out of a jam by a seeded choice: a step to one side or the other gets
    // round what blocks the corner, a step back lets someone coming the other
    // way through a doorway. Two bots pressed together rarely choose alike.
    int32_t way = _random.Range(0, 3);
    _nudgeBack = way == 2;
    _nudgeSide = way == 0 ? -1.2f : 1.2f;
    _nudgeUntil = now + _random.Range(0.5f, 1.2f);
  }
  if (now < _nudgeUntil) d = _nudgeBack ? -d : glm::normalize(d + glm::vec3(-d.z, 0, d.x) * _nudgeSide);
  return d;
}

}  // namespace doz::bots
