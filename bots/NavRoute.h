#pragma once
// The way to a goal over the nav-mesh, as a bot walks it: the planned
// corners, the next one to head for, a new plan when the goal moves or the
// bot stops making progress (a door, a zombie, another player in the way).
#include <functional>
#include <optional>

#include "common/Types.h"
#include "engine/Random.h"
#include "engine/nav/NavMeshWorld.h"

namespace doz::bots {

class NavRoute {
 public:
  using Planner = std::function<bool(Vec3 from, Vec3 to, NavMeshPath& path)>;
  // `seed`: how it gets out of a jam (which side, or a step back) is drawn from its own source.
  explicit NavRoute(Planner planner, uint64_t seed = 1) : _planner(std::move(planner)), _random(seed) {}

  // The horizontal direction to walk this frame toward `goal` (unit, or zero
  // when within `arrive` of it). `now` is the bot's clock in seconds.
  Vec3 Steer(Vec3 position, Vec3 goal, float arrive, float now);
  void Clear();

  // The last plan could not reach the goal (it ends where the mesh does).
  bool Partial() const { return _path.partial; }
  bool HasPath() const { return !_path.Empty(); }
  // Plans made so far (tests and the report read it).
  int Plans() const { return _plans; }
  // The bot made no progress for a while and re-planned; the brain may give up the goal.
  int StuckCount() const { return _stuck; }

 private:
  bool Replan(Vec3 position, Vec3 goal, float now);

  Planner _planner;
  Random _random;
  NavMeshPath _path;
  size_t _next = 0;
  std::optional<Vec3> _goal;
  float _plannedAt = -1e9f;
  Vec3 _progressAt{0};
  float _progressTime = 0;
  float _nudgeUntil = -1;
  // While nudged: the sideways share (signed) and whether it steps back instead.
  float _nudgeSide = 0;
  bool _nudgeBack = false;
  int _plans = 0;
  int _stuck = 0;
};

}  // namespace doz::bots
