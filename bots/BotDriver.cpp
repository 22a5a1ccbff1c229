#include "bots/BotDriver.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

#include "engine/App.h"
#include "engine/Mathf.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMeshWorld.h"

namespace doz::bots {

namespace {
// Brains draw from sources of their own, apart from each other and from the client's.
constexpr uint64_t kHumanStream = 0x48554d414eull;
constexpr uint64_t kDozivaduvStream = 0x444f5a49ull;
constexpr uint64_t kRouteStream = 0x524f555445ull;
// Metres beyond a trap's keep-out ring where a walk toward it starts to bend away.
constexpr float kHazardLookAhead = 0.8f;
// Metres between two humans under which a walk bends away from the other.
constexpr float kPersonalSpace = 1.2f;
// Metres either side of a spinner's blade line that cut (half the blade and a body),
// and the seconds of warning a bot wants before the blade comes round to where it steps.
constexpr float kBladeHalfWidth = 0.6f;
constexpr float kBladeReaction = 0.35f;
}  // namespace

BotDriver::BotDriver(App& app, std::unique_ptr<BotSenses> senses, BotDriverConfig config)
    : _app(app),
      _senses(std::move(senses)),
      _config(config),
      _controls(Input::Of(app)),
      _route(
          [&app](Vec3 from, Vec3 to, NavMeshPath& path) { return NavMeshWorld::Of(app).CalculatePath(from, to, path); },
          config.seed ^ kRouteStream),
      _human(config.seed ^ kHumanStream, HumanTuning::From(config.skill)),
      _dozivaduv(config.seed ^ kDozivaduvStream, DozivaduvTuning::From(config.skill)) {
  _hook = app.Hooks().draw.Subscribe([this] { Step(); });
}

// The driver goes before its client: the input it lets go of is the client's.
BotDriver::~BotDriver() { _controls.ReleaseAll(); }

void BotDriver::SetActive(bool active) {
  if (_active == active) return;
  _active = active;
  if (!active) {
    _controls.ReleaseAll();
    _route.Clear();
  }
}

void BotDriver::SetPeople(std::vector<int32_t> ids) {
  if (_senses) _senses->SetPeople(std::move(ids));
}

bool BotDriver::Free() const {
  if (!_world.inPlay || _world.dead) return false;
  return _world.role == BotRole::Dozivaduv || (!_world.prisoner && !_world.frozen);
}

void BotDriver::WatchStill(const BotIntent& intent) {
  bool watched = Free() && !intent.goal.empty() && !intent.waiting;
  float moved = glm::length(glm::vec2(_world.position.x - _stillAt.x, _world.position.z - _stillAt.z));
  if (!watched || _stillSince < 0 || moved >= _config.stillDistance) {
    _stillAt = _world.position;
    _stillSince = watched ? _world.time : -1;
    return;
  }
  if (_world.time - _stillSince < _config.stillTime) return;
  ++_recoveries;
  _route.Clear();
  if (_world.role == BotRole::Human)
    _human.Unstick(_world);
  else
    _dozivaduv.Unstick(_world);
  _stillAt = _world.position;
  _stillSince = _world.time;
}

void BotDriver::Step() {
  ++_frames;
  _controls.BeginFrame();
  if (!_active) return;
  _world = {};
  if (!_senses || !_senses->Sense(_app, _world)) {
    _controls.Hold({});
    _controls.CentreStick();
    _goal.clear();
    _waiting = false;
    if (_inMatch) {
      // The match is over: the next starts with fresh minds (their clocks and memories are per match).
      _inMatch = false;
      ++_matches;
      uint64_t next = static_cast<uint64_t>(_matches) * 0x9E3779B97F4A7C15ull;
      _human = HumanBrain(_config.seed ^ kHumanStream ^ next, HumanTuning::From(_config.skill));
      _dozivaduv = DozivaduvBrain(_config.seed ^ kDozivaduvStream ^ next, DozivaduvTuning::From(_config.skill));
      _route.Clear();
      _stillSince = -1;
    }
    return;
  }
  _inMatch = true;
  BotIntent intent;
  if (_world.role == BotRole::Human)
    intent = _human.Think(_world);
  else if (_world.role == BotRole::Dozivaduv && _config.playsDozivaduv)
    intent = _dozivaduv.Think(_world);
  _waiting = intent.waiting;
  WatchStill(intent);
  Apply(intent);
  if (!intent.callout.empty()) Callout.Raise(intent.callout);
}

// Whether a spinner's blade keeps clear of the spot `at` long enough to step
// there: it passed the spot's bearing (by the blade's and a body's width) and
// comes round again no sooner than the reaction time. Both ends of the bar cut.
bool BladeClear(const Hazard& h, Vec3 at) {
  glm::vec2 from(at.x - h.centre.x, at.z - h.centre.z);
  float spin = std::abs(h.bladeSpin);
  if (!h.bladeAngle || spin < 1e-3f) return false;
  const float pi = glm::pi<float>();
  float bearing = std::atan2(from.y, from.x);
  float ahead = std::fmod((bearing - *h.bladeAngle) * (h.bladeSpin > 0 ? 1.0f : -1.0f), pi);
  if (ahead < 0) ahead += pi;
  float halfWidth = std::atan2(kBladeHalfWidth, std::max(glm::length(from), 0.3f));
  return pi - ahead > halfWidth && ahead > halfWidth + spin * kBladeReaction;
}

// A walk that would take the character into a deadly trap goes round it
// instead: along the rim on the side the walk already leans to, and straight
// out when it stands inside. A spinner is crossed as a player does, just
// behind its blade: the bot waits at the rim until the blade has passed, and
// one inside runs out ahead of a blade that comes round.
Vec3 AvoidHazards(const BotWorld& world, Vec3 direction) {
  if (glm::length(direction) < 1e-4f) return direction;
  for (const Hazard& h : world.hazards) {
    glm::vec3 out(world.position.x - h.centre.x, 0, world.position.z - h.centre.z);
    float d = glm::length(out);
    if (d > h.radius + kHazardLookAhead) continue;
    glm::vec3 away = d > 1e-3f ? out / d : -direction;
    if (h.bladeAngle) {
      Vec3 next = world.position + direction * kHazardLookAhead;
      bool inside = d < h.radius;
      if (!inside && glm::length(glm::vec2(next.x - h.centre.x, next.z - h.centre.z)) >= h.radius) continue;
      if (BladeClear(h, next) && (!inside || BladeClear(h, world.position))) continue;
      if (!inside) return Vec3(0);  // at the rim: the blade passes first
      // The way the blade turns at this spot: out of the disc ahead of it.
      glm::vec3 ahead = glm::vec3(-away.z, 0, away.x) * (h.bladeSpin > 0 ? 1.0f : -1.0f);
      return glm::normalize(away + ahead);
    }
    if (d < h.radius) return glm::normalize(away + direction * 0.3f);
    if (glm::dot(direction, away) >= 0) continue;  // walking away from it already
    glm::vec3 side(-away.z, 0, away.x);
    if (glm::dot(side, direction) < 0) side = -side;
    direction = side;
  }
  return direction;
}

// Two humans bound for the same place would walk it pressed together and jam
// in the first doorway: a walk bends away from an ally who is too close.
Vec3 KeepApart(const BotWorld& world, Vec3 direction) {
  if (glm::length(direction) < 1e-4f) return direction;
  glm::vec3 push(0);
  for (const SeenThing& ally : world.allies) {
    glm::vec3 away(world.position.x - ally.position.x, 0, world.position.z - ally.position.z);
    float d = glm::length(away);
    if (d >= kPersonalSpace) continue;
    // Exactly on top of each other: the lower id goes left, the higher right.
    away = d > 1e-3f ? away / d : glm::vec3(-direction.z, 0, direction.x) * (world.localId < ally.id ? 1.0f : -1.0f);
    push += away * (kPersonalSpace - d) / kPersonalSpace;
  }
  if (glm::length(push) < 1e-4f) return direction;
  glm::vec3 bent = direction + push * 1.5f;
  return glm::length(bent) > 1e-3f ? glm::normalize(bent) : direction;
}

void BotDriver::Apply(const BotIntent& intent) {
  _goal = intent.goal;
  Vec3 direction(0);
  if (intent.steerStraight) {
    glm::vec3 d(intent.steerStraight->x - _world.position.x, 0, intent.steerStraight->z - _world.position.z);
    if (glm::length(d) > intent.arriveDistance * 0.5f) direction = glm::normalize(d);
    _route.Clear();
  } else if (intent.goTo) {
    direction = _route.Steer(_world.position, *intent.goTo, intent.arriveDistance, _world.time);
  } else {
    _route.Clear();
  }

  direction = KeepApart(_world, direction);
  direction = AvoidHazards(_world, direction);

  std::set<KeyCode> hold = intent.hold;
  bool moving = glm::length(direction) > 0;
  if (intent.sprint && moving && glm::dot(direction, _world.cameraForward) >= _config.sprintAlignment)
    hold.insert(KeyCode::LeftShift);
  _controls.Hold(hold);
  if (moving)
    _controls.Steer(direction, _world.cameraForward, _world.cameraRight);
  else
    _controls.CentreStick();
  for (KeyCode k : intent.tap) _controls.Tap(k);

  // The crosshair onto what the bot aims at (yaw and pitch of the look pad);
  // else the camera turns toward what it faces, or where it walks.
  if (intent.aimAt && _world.aimOrigin && _world.aimDirection) {
    Vec3 want = *intent.aimAt - *_world.aimOrigin;
    Vec3 have = *_world.aimDirection;
    glm::vec3 wantFlat(want.x, 0, want.z), haveFlat(have.x, 0, have.z);
    if (glm::length(wantFlat) > 1e-3f && glm::length(haveFlat) > 1e-3f) {
      float yaw = Mathf::SignedAngle(haveFlat, wantFlat, Mathf::Up);
      float pitch = glm::degrees(std::atan2(want.y, glm::length(wantFlat)) - std::atan2(have.y, glm::length(haveFlat)));
      _controls.Look(yaw * _config.lookGain, pitch * _config.pitchGain);
    }
    return;
  }
  std::optional<Vec3> face = intent.lookAt;
  if (!face && moving) face = _world.position + direction;
  if (face) {
    glm::vec3 to(face->x - _world.position.x, 0, face->z - _world.position.z);
    glm::vec3 fwd(_world.cameraForward.x, 0, _world.cameraForward.z);
    if (glm::length(to) > 1e-3f && glm::length(fwd) > 1e-3f) {
      float error = Mathf::SignedAngle(fwd, to, Mathf::Up);
      _controls.Look(error * _config.lookGain, 0);
    }
  }
}

}  // namespace doz::bots
