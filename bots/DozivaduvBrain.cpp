#include "bots/DozivaduvBrain.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace doz::bots {

namespace {
float Flat(Vec3 a, Vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

const SeenThing* NearestOf(const BotWorld& world, const std::vector<SeenThing>& things) {
  const SeenThing* best = nullptr;
  for (const SeenThing& t : things)
    if (!best || Flat(world.position, t.position) < Flat(world.position, best->position)) best = &t;
  return best;
}
}  // namespace

DozivaduvTuning DozivaduvTuning::From(const BotSkill& skill) {
  DozivaduvTuning t;
  t.reactionTime = skill.reactionTime;
  t.aimError = skill.aimError;
  t.openingGrace = skill.openingGrace;
  t.useHead = skill.useHead;
  t.useFreeze = skill.useFreeze;
  t.useGhost = skill.useGhost;
  t.carrierPull = skill.carrierPull;
  t.guardLiftUnless = skill.guardLift;
  t.watchCages = skill.watchCages;
  return t;
}

void DozivaduvBrain::Unstick(const BotWorld& world) {
  if (world.explorePoints.empty()) return;
  int pick = _random.Range(0, static_cast<int32_t>(world.explorePoints.size()));
  if (pick == _wanderIndex) pick = (pick + 1) % static_cast<int>(world.explorePoints.size());
  _wanderIndex = pick;
  _unstickUntil = world.time + _tuning.unstickTime;
  _movingOff = false;
  _backOffSince = _unlockedSince = -1;
}

Vec3 DozivaduvBrain::Aim(const BotWorld& world, const SeenThing& prey) {
  Vec3 at = prey.AimPoint();
  if (_tuning.aimError <= 0) return at;
  if (world.time - _aimDrawnAt >= 1.0f) {
    _aimDrawnAt = world.time;
    _aimX = _random.Range(-1.0f, 1.0f);
    _aimY = _random.Range(-1.0f, 1.0f);
  }
  // The error as an angle: the farther the human, the farther off the point.
  glm::vec3 to(at.x - world.position.x, 0, at.z - world.position.z);
  float d = glm::length(to);
  if (d < 1e-3f) return at;
  glm::vec3 side(-to.z / d, 0, to.x / d);
  float off = d * std::tan(glm::radians(_tuning.aimError));
  return at + side * (off * _aimX) + glm::vec3(0, off * _aimY, 0);
}

BotIntent DozivaduvBrain::Think(const BotWorld& world) {
  BotIntent intent = Decide(world);
  intent.waiting =
      intent.waiting || intent.goal == "wait to take form" || intent.goal == "revive" || intent.goal == "cast";
  return intent;
}

const SeenThing* DozivaduvBrain::NearestPrey(const BotWorld& world) const {
  // Nearest, a carrier of a lift part counting nearer: the parts are the humans' way out.
  auto cost = [&](const SeenThing& p) {
    bool carrier = std::find(world.carriers.begin(), world.carriers.end(), p.id) != world.carriers.end();
    return Flat(world.position, p.position) - (carrier ? _tuning.carrierPull : 0.0f);
  };
  const SeenThing* best = nullptr;
  for (const SeenThing& p : world.prey)
    if (!best || cost(p) < cost(*best)) best = &p;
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

BotIntent DozivaduvBrain::Decide(const BotWorld& world) {
  BotIntent intent;
  if (!world.inPlay || world.role != BotRole::Dozivaduv) return intent;
  const SeenThing* prey = NearestPrey(world);
  float preyDistance = prey ? Flat(world.position, prey->position) : 1e9f;
  if (preyDistance <= _tuning.nearDistance || _lastPreyNear < 0) _lastPreyNear = world.time;
  if (preyDistance > _tuning.nearDistance)
    _preyNearSince = -1;
  else if (_preyNearSince < 0)
    _preyNearSince = world.time;

  // Its opening: the humans get out of their start cages before it comes;
  // it leaves the start room and strikes nobody.
  if (_startedAt < 0) _startedAt = world.time;
  if (world.time - _startedAt < _tuning.openingGrace && !world.dead) {
    _castHeld = false;
    if (world.startRoom && Flat(world.position, *world.startRoom) < _tuning.startRoomReach * 1.5f) {
      if (_wanderIndex < 0 || _wanderIndex >= static_cast<int>(world.explorePoints.size()) ||
          Flat(world.explorePoints[static_cast<size_t>(_wanderIndex)], *world.startRoom) < _tuning.startRoomReach * 2)
        for (int tries = 0; tries < 8 && !world.explorePoints.empty(); ++tries) {
          _wanderIndex = _random.Range(0, static_cast<int32_t>(world.explorePoints.size()));
          if (Flat(world.explorePoints[static_cast<size_t>(_wanderIndex)], *world.startRoom) >=
              _tuning.startRoomReach * 2)
            break;
        }
      intent.goal = "leave the start room";
    } else {
      intent.goal = "roam (opening)";
    }
    intent.goTo = _wanderIndex >= 0 && _wanderIndex < static_cast<int>(world.explorePoints.size())
                      ? world.explorePoints[static_cast<size_t>(_wanderIndex)]
                      : Wander(world);
    if (Flat(world.position, *intent.goTo) < 3.0f) intent.goTo = Wander(world);
    return intent;
  }
  if (world.time < _unstickUntil && !world.dead && _wanderIndex >= 0 &&
      _wanderIndex < static_cast<int>(world.explorePoints.size())) {
    Vec3 to = world.explorePoints[static_cast<size_t>(_wanderIndex)];
    if (Flat(world.position, to) > 3.0f) {
      intent.goal = "walk off a jam";
      intent.goTo = to;
      return intent;
    }
    _unstickUntil = -1;
  }
  // It takes in who is near for a moment before it strikes.
  const bool reacted = _preyNearSince >= 0 && world.time - _preyNearSince >= _tuning.reactionTime;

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
    } else if (const SeenThing* cage = _tuning.watchCages > 0 ? NearestOf(world, world.prisoners) : nullptr;
               !prey && cage) {
      // Its form waits for nobody near: it goes to the caged human's cage and takes form on the way.
      intent.goal = "watch a cage";
      intent.goTo = cage->position;
      intent.arriveDistance = std::max(_tuning.watchCages, _tuning.stalkDistance);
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
    if (preyDistance <= _tuning.aoeRange && world.aoeReady && _tuning.useFreeze && reacted) {
      intent.goal = "cast";
      intent.hold.insert(KeyCode::Q);
      intent.lookAt = prey->position;
      _castHeld = true;
      return intent;
    }
    const bool headReady = world.headReady && _tuning.useHead;
    if (preyDistance < _tuning.pointBlank && headReady && !world.aimLocked) {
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
      intent.aimAt = Aim(world, *prey);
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
      intent.aimAt = Aim(world, *prey);
      if (world.aimLocked && headReady && reacted) intent.tap.push_back(KeyCode::E);
      if (!headReady || world.aimLocked) _unlockedSince = -1;
      if (headReady && !world.aimLocked && _unlockedSince < 0) _unlockedSince = world.time;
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
    intent.arriveDistance = headReady ? _tuning.standOff : 1.0f;
    return intent;
  }

  // No human at hand: the aiming manoeuvres start afresh at the next one.
  _backOffSince = _unlockedSince = -1;
  // Nobody to hunt, a human caged: his cage opens in time, and it waits near for him.
  if (!prey && _tuning.watchCages > 0)
    if (const SeenThing* cage = NearestOf(world, world.prisoners)) {
      intent.goal = "watch a cage";
      intent.goTo = cage->position;
      intent.arriveDistance = _tuning.watchCages;
      intent.waiting = Flat(world.position, cage->position) <= _tuning.watchCages;
      return intent;
    }
  if (_tuning.useGhost && world.canHide && world.time - _lastPreyNear > _tuning.hideAfterAlone) {
    intent.goal = "hide";
    intent.tap.push_back(KeyCode::G);
    return intent;
  }
  // The lift open: every human must come to the start room, so it waits there.
  if (world.liftOpen && world.startRoom && _tuning.guardLiftUnless > 0 && preyDistance > _tuning.guardLiftUnless &&
      Flat(world.position, *world.startRoom) > _tuning.startRoomReach / 2) {
    intent.goal = "guard the lift";
    intent.goTo = *world.startRoom;
    intent.arriveDistance = _tuning.startRoomReach / 2;
    return intent;
  }
  intent.goal = "hunt";
  intent.goTo = prey ? prey->position : Wander(world);
  return intent;
}

}  // namespace doz::bots
