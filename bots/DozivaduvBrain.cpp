#include "bots/DozivaduvBrain.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace doz::bots {

namespace {
float Flat(Vec3 a, Vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
}  // namespace

const SeenThing* DozivaduvBrain::NearestPrey(const BotWorld& world) const {
  const SeenThing* best = nullptr;
  for (const SeenThing& p : world.prey)
    if (!best || Flat(world.position, p.position) < Flat(world.position, best->position)) best = &p;
  return best;
}

Vec3 DozivaduvBrain::Wander(const BotWorld& world) {
  if (world.explorePoints.empty()) return world.position;
  if (_wanderIndex < 0 || _wanderIndex >= static_cast<int>(world.explorePoints.size()) ||
      Flat(world.position, world.explorePoints[static_cast<size_t>(_wanderIndex)]) < 3.0f)
    _wanderIndex = _random.Range(0, static_cast<int32_t>(world.explorePoints.size()));
  return world.explorePoints[static_cast<size_t>(_wanderIndex)];
}

int DozivaduvBrain::FarFromPrey(const BotWorld& world, float distance) {
  std::vector<int> far;
  int farthest = -1;
  float farthestGap = -1;
  for (size_t i = 0; i < world.explorePoints.size(); ++i) {
    float gap = 1e9f;
    for (const SeenThing& p : world.prey) gap = std::min(gap, Flat(world.explorePoints[i], p.position));
    if (gap >= distance) far.push_back(static_cast<int>(i));
    if (gap > farthestGap) farthestGap = gap, farthest = static_cast<int>(i);
  }
  if (far.empty()) return farthest;
  return far[static_cast<size_t>(_random.Range(0, static_cast<int32_t>(far.size())))];
}

BotIntent DozivaduvBrain::Think(const BotWorld& world) {
  BotIntent intent;
  if (!world.inPlay || world.role != BotRole::Dozivaduv) return intent;
  const SeenThing* prey = NearestPrey(world);
  float preyDistance = prey ? Flat(world.position, prey->position) : 1e9f;
  if (preyDistance <= _tuning.nearDistance || _lastPreyNear < 0) _lastPreyNear = world.time;

  if (world.dead || world.ghost) _backOffSince = _unlockedSince = -1;
  if (world.dead) {
    intent.goal = "revive";
    _castHeld = false;
    if (_reviveAt < 0) _reviveAt = world.time + _random.Range(_tuning.reviveDelayMin, _tuning.reviveDelayMax);
    if (world.time >= _reviveAt) {
      intent.tap.push_back(KeyCode::R);
      _reviveAt = -1;
    }
    return intent;
  }
  _reviveAt = -1;

  if (world.ghost) {
    _castHeld = false;
    _lastPreyNear = world.time;  // alone or not, the clock starts when it takes form
    if (world.canTakeSolid) {
      _blockedSince = -1;
      if (_formAt < 0) _formAt = world.time + _random.Range(0.0f, _tuning.formDelayMax);
      if (world.time >= _formAt) {
        intent.tap.push_back(KeyCode::G);
        _formAt = -1;
      }
    } else {
      _formAt = -1;
    }
    // Humans close or in sight keep it a ghost: after a while it goes where none is.
    if (world.formBlocked) {
      if (_blockedSince < 0) _blockedSince = world.time;
      if (world.time - _blockedSince >= _tuning.blockedMoveOff) {
        _wanderIndex = FarFromPrey(world, _tuning.moveOffDistance);
        _blockedSince = -1;
        _movingOff = true;
      }
    } else if (!world.canTakeSolid) {
      _blockedSince = -1;
    }
    if (_movingOff && _wanderIndex >= 0 && _wanderIndex < static_cast<int>(world.explorePoints.size())) {
      Vec3 to = world.explorePoints[static_cast<size_t>(_wanderIndex)];
      if (Flat(world.position, to) > 3.0f && !world.canTakeSolid) {
        intent.goal = "move off";
        intent.goTo = to;
        return intent;
      }
      _movingOff = false;
    }
    // Close in, but not so close that the humans block taking form.
    if (prey && preyDistance > _tuning.stalkDistance) {
      intent.goal = "stalk";
      intent.goTo = prey->position;
      intent.arriveDistance = _tuning.stalkDistance;
    } else if (!prey) {
      intent.goal = "roam";
      intent.goTo = Wander(world);
    } else {
      intent.goal = "wait to take form";
    }
    return intent;
  }
  _formAt = -1;
  _blockedSince = -1;
  _movingOff = false;

  // Solid. A charge-up in progress is held until it fires (letting go cancels
  // it); while the press has not taken yet the attack still reads as ready.
  if (_castHeld && (world.casting || world.aoeReady)) {
    intent.goal = "cast";
    intent.hold.insert(KeyCode::Q);
    return intent;
  }
  _castHeld = false;

  if (prey && preyDistance <= _tuning.nearDistance) {
    if (preyDistance <= _tuning.aoeRange && world.aoeReady) {
      intent.goal = "cast";
      intent.hold.insert(KeyCode::Q);
      intent.lookAt = prey->position;
      _castHeld = true;
      return intent;
    }
    if (preyDistance < _tuning.pointBlank && world.headReady && !world.aimLocked) {
      // Too close for the crosshair (it looks over the human's head from
      // behind the monster): a few steps back, still aiming. A human who
      // follows, or a wall behind, turns it into a sidestep round him, and
      // from a corner it goes past him to turn round on his other side.
      const float sideFrom = _tuning.backOffTime, passFrom = sideFrom + _tuning.sideStepTime;
      if (_backOffSince < 0 || world.time - _backOffSince >= passFrom + _tuning.passTime) {
        _backOffSince = world.time;
        _sideSign = _random.Range(0, 2) == 0 ? -1.0f : 1.0f;
      }
      float held = world.time - _backOffSince;
      glm::vec3 away(world.position.x - prey->position.x, 0, world.position.z - prey->position.z);
      away = glm::length(away) > 1e-3f ? glm::normalize(away) : glm::vec3(0, 0, -1);
      intent.aimAt = prey->AimPoint();
      if (held < sideFrom) {
        intent.goal = "back off to aim";
        intent.steerStraight = world.position + away * 3.0f;
      } else if (held < passFrom) {
        glm::vec3 side = glm::vec3(-away.z, 0, away.x) * _sideSign;
        intent.goal = "sidestep to aim";
        intent.steerStraight = world.position + glm::normalize(side + away * 0.3f) * 3.0f;
      } else {
        intent.goal = "go past to aim";
        intent.goTo = prey->position - away * _tuning.standOff;
        intent.arriveDistance = 1.0f;
      }
      return intent;
    }
    _backOffSince = -1;
    if (preyDistance <= _tuning.aimRange) {
      // The crosshair on the human's head; the head goes once it locks on.
      intent.aimAt = prey->AimPoint();
      if (world.aimLocked && world.headReady) intent.tap.push_back(KeyCode::E);
      if (!world.headReady || world.aimLocked) _unlockedSince = -1;
      if (world.headReady && !world.aimLocked && _unlockedSince < 0) _unlockedSince = world.time;
      if (_unlockedSince >= 0 && world.time - _unlockedSince >= _tuning.circleAfter) {
        // Aimed a while without a lock (a wall behind the camera or in the
        // line): it circles round the human to look from elsewhere.
        glm::vec3 away(world.position.x - prey->position.x, 0, world.position.z - prey->position.z);
        away = glm::length(away) > 1e-3f ? glm::normalize(away) : glm::vec3(0, 0, -1);
        float turn = glm::radians(_tuning.circleStep) * _sideSign;
        glm::vec3 round(away.x * std::cos(turn) - away.z * std::sin(turn), 0,
                        away.x * std::sin(turn) + away.z * std::cos(turn));
        intent.goal = "circle to aim";
        intent.goTo = prey->position + round * _tuning.standOff;
        intent.arriveDistance = 1.0f;
        if (world.time - _unlockedSince >= _tuning.circleAfter * 3) {
          _unlockedSince = world.time;
          _sideSign = -_sideSign;
        }
        return intent;
      }
    } else {
      _unlockedSince = -1;
      intent.lookAt = prey->position;
    }
    intent.goal = "chase";
    intent.goTo = prey->position;
    // With the head ready it keeps to where the crosshair works; cooling
    // down, it closes in for the area attack.
    intent.arriveDistance = world.headReady ? _tuning.standOff : 1.0f;
    return intent;
  }

  // No human at hand: the aiming manoeuvres start afresh at the next one.
  _backOffSince = _unlockedSince = -1;
  if (world.canHide && world.time - _lastPreyNear > _tuning.hideAfterAlone) {
    intent.goal = "hide";
    intent.tap.push_back(KeyCode::G);
    return intent;
  }
  intent.goal = "hunt";
  intent.goTo = prey ? prey->position : Wander(world);
  return intent;
}

}  // namespace doz::bots
