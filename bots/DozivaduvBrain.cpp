#include "bots/DozivaduvBrain.h"

#include <glm/geometric.hpp>

#include "engine/Mathf.h"

namespace doz::bots {

namespace {
float Flat(Vec3 a, Vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// Degrees between the camera's horizontal forward and the way to a point.
float AimError(const BotWorld& world, Vec3 target) {
  glm::vec3 to(target.x - world.position.x, 0, target.z - world.position.z);
  if (glm::length(to) < 1e-3f) return 0;
  return Mathf::Angle(glm::vec3(world.cameraForward.x, 0, world.cameraForward.z), to);
}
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

BotIntent DozivaduvBrain::Think(const BotWorld& world) {
  BotIntent intent;
  if (!world.inPlay || world.role != BotRole::Dozivaduv) return intent;
  const SeenThing* prey = NearestPrey(world);
  if (prey) _lastPreySeen = world.time;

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
    if (world.canTakeSolid) {
      if (_formAt < 0) _formAt = world.time + _random.Range(0.0f, _tuning.formDelayMax);
      if (world.time >= _formAt) {
        intent.tap.push_back(KeyCode::G);
        _formAt = -1;
      }
    } else {
      _formAt = -1;
    }
    // Close in, but not so close that the humans block taking form.
    if (prey && Flat(world.position, prey->position) > _tuning.stalkDistance) {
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

  // Solid. A charge-up in progress is held until it fires (letting go cancels
  // it); while the press has not taken yet the attack still reads as ready.
  if (_castHeld && (world.casting || world.aoeReady)) {
    intent.goal = "cast";
    intent.hold.insert(KeyCode::Q);
    return intent;
  }
  _castHeld = false;

  if (prey) {
    float d = Flat(world.position, prey->position);
    intent.lookAt = prey->position;
    if (d <= _tuning.aoeRange && world.aoeReady) {
      intent.goal = "cast";
      intent.hold.insert(KeyCode::Q);
      _castHeld = true;
      return intent;
    }
    if (d <= _tuning.headRange && d >= _tuning.headMinRange && world.headReady &&
        AimError(world, prey->position) <= _tuning.aimTolerance) {
      intent.tap.push_back(KeyCode::E);
    }
    intent.goal = "chase";
    intent.goTo = prey->position;
    intent.arriveDistance = 1.0f;
    return intent;
  }

  if (world.canHide && world.time - _lastPreySeen > _tuning.hideAfterAlone) {
    intent.goal = "hide";
    intent.tap.push_back(KeyCode::G);
    return intent;
  }
  intent.goal = "hunt";
  intent.goTo = Wander(world);
  return intent;
}

}  // namespace doz::bots
