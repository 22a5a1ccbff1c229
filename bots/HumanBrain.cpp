#include "bots/HumanBrain.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace doz::bots {

namespace {
float Flat(Vec3 a, Vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
// Seconds a choice not to free a cage holds before the bot thinks again.
constexpr float kRescueRethink = 30.0f;
// Closer than this to another character is pressed into him.
constexpr float kPressedTogether = 0.7f;
// Closer than this to what it came to use, the bot expects its hint.
constexpr float kAtTarget = 1.3f;
// Closer than this to the target, the thing the button would use is the target.
constexpr float kSameThing = 0.3f;
// An ally this far from the cabin's middle is not in it.
constexpr float kInCabin = 2.5f;
}  // namespace

HumanTuning HumanTuning::From(const BotSkill& skill) {
  HumanTuning t;
  float speed = std::max(skill.taskSpeed, 0.1f);
  t.useInterval /= speed;
  t.respawnDelayMin /= speed;
  t.respawnDelayMax /= speed;
  t.reactionTime = skill.reactionTime;
  t.planHorizon = skill.planHorizon;
  t.rescueRate = skill.rescueRate;
  t.partnerWait = skill.partnerWait;
  t.allyWait = skill.allyWait;
  t.monsterFightRange = skill.monsterFightRange;
  return t;
}

const SeenThing* HumanBrain::NearestWithin(const BotWorld& world, const std::vector<SeenThing>& things) const {
  const SeenThing* t = Nearest(world, things);
  return t && Flat(world.position, t->position) <= _tuning.planHorizon ? t : nullptr;
}

bool HumanBrain::WaitForPerson(const BotWorld& world) const {
  if (_liftOpenedAt < 0) return false;
  float waited = world.time - _liftOpenedAt;
  if (waited < _tuning.partnerWait - _tuning.partnerLastCall &&
      std::any_of(world.people.begin(), world.people.end(), [](const Person& p) { return !p.dead && !p.inCabin; }))
    return true;
  // Allies (the bots) outside the cabin, the caged among them, get a shorter wait.
  if (waited >= _tuning.allyWait || !world.liftCabin) return false;
  return std::any_of(world.allies.begin(), world.allies.end(), [&](const SeenThing& a) {
    bool person = std::any_of(world.people.begin(), world.people.end(), [&](const Person& p) { return p.id == a.id; });
    return !person && Flat(a.position, *world.liftCabin) > kInCabin;
  });
}

bool HumanBrain::LeftForPerson(const BotWorld& world, const SeenThing& part) {
  const Person* person = nullptr;
  for (const Person& p : world.people)
    if (!p.dead && !p.prisoner) person = &p;
  if (!person) return false;
  const SeenThing* nearestToHim = nullptr;
  for (const SeenThing& t : world.liftParts)
    if (!nearestToHim || Flat(person->position, t.position) < Flat(person->position, nearestToHim->position))
      nearestToHim = &t;
  bool his = world.liftParts.size() == 1 || (nearestToHim && nearestToHim->id == part.id);
  if (!his) return false;
  // Left for him a while; a person who never comes for it gets help after the partner wait.
  auto [it, fresh] = _reservedSince.try_emplace(part.id, world.time);
  return world.time - it->second < _tuning.partnerWait;
}

bool HumanBrain::GoesToFree(const BotWorld& world, const SeenThing& cage) {
  // A person in a cage is always freed; an ally bot at the skill's rate.
  for (const Person& p : world.people)
    if (p.id == cage.id) return true;
  auto it = _rescueChoice.find(cage.id);
  if (it == _rescueChoice.end() || world.time >= it->second.second)
    it = _rescueChoice
             .insert_or_assign(cage.id, std::pair{_random.Value() < _tuning.rescueRate, world.time + kRescueRethink})
             .first;
  return it->second.first;
}

void HumanBrain::Unstick(const BotWorld& world) {
  if (_targetId != 0) _droppedUntil.emplace_back(_targetId, world.time + 2 * _tuning.giveUpAfter);
  _targetId = 0;
  _enteringSince = -1;
  _unstickUntil = world.time + _tuning.unstickTime;
  const bool atLift = world.liftCabin && world.liftEntrance && Flat(world.position, *world.liftCabin) < 8.0f;
  _unstickStraight = false;
  const SeenThing* pressed = Nearest(world, world.allies);
  if (pressed && Flat(world.position, pressed->position) < kPressedTogether) {
    // Two characters pressed into each other (two started in one cage): each steps straight away from the other.
    glm::vec3 away(world.position.x - pressed->position.x, 0, world.position.z - pressed->position.z);
    if (glm::length(away) < 1e-3f) away = glm::vec3(world.localId % 2 ? 1 : -1, 0, 0);
    _unstickTo = world.position + glm::normalize(away) * 2.0f;
    _unstickStraight = true;
    _unstickUntil = world.time + _tuning.unstickTime / 2;
  } else if (atLift) {
    // Out through the cabin's door and back: the lift's button is offered on the way in.
    glm::vec3 out(world.liftEntrance->x - world.liftCabin->x, 0, world.liftEntrance->z - world.liftCabin->z);
    _unstickTo = *world.liftEntrance + (glm::length(out) > 1e-3f ? glm::normalize(out) * 2.0f : glm::vec3(0));
    _unstickUntil = world.time + _tuning.unstickTime / 2;
  } else if (!world.explorePoints.empty()) {
    int pick = _random.Range(0, static_cast<int32_t>(world.explorePoints.size()));
    if (pick == _exploreIndex) pick = (pick + 1) % static_cast<int>(world.explorePoints.size());
    _unstickTo = world.explorePoints[static_cast<size_t>(pick)];
  } else {
    _unstickTo = world.position - world.cameraForward * 3.0f;
  }
  _exploreIndex = -1;
}

const SeenThing* HumanBrain::Nearest(const BotWorld& world, const std::vector<SeenThing>& things) const {
  const SeenThing* best = nullptr;
  float bestDistance = 0;
  for (const SeenThing& t : things) {
    bool dropped = std::any_of(_droppedUntil.begin(), _droppedUntil.end(),
                               [&](const auto& d) { return d.first == t.id && world.time < d.second; });
    if (dropped) continue;
    float d = Flat(world.position, t.position);
    if (!best || d < bestDistance) {
      best = &t;
      bestDistance = d;
    }
  }
  return best;
}

bool HumanBrain::GaveUp(const BotWorld& world, const SeenThing& target) {
  float d = Flat(world.position, target.position);
  // A new target, or one the bot is getting closer to, gets more time.
  if (target.id != _targetId || d < _targetBest - _tuning.progressStep) {
    if (target.id != _targetId) _targetBest = _targetFrom = d;
    _targetId = target.id;
    _targetSince = world.time;
    _targetBest = std::min(_targetBest, d);
    return false;
  }
  // The way through the maze may lead away first: a far target gets longer.
  if (world.time - _targetSince < _tuning.giveUpAfter + _targetFrom / _tuning.detourSpeed) return false;
  _droppedUntil.emplace_back(target.id, world.time + 2 * _tuning.giveUpAfter);
  _targetId = 0;
  return true;
}

bool HumanBrain::UseWhenClose(const BotWorld& world, Vec3 target, BotIntent& intent, bool onlyThis) {
  float d = Flat(world.position, target);
  if (d > _tuning.useRange) return false;
  // The button would use something else beside it (two lift sockets side by
  // side, the wrong one entered last): as no hint for this one.
  bool forThis =
      world.canInteract && (!onlyThis || !world.interactableAt || Flat(*world.interactableAt, target) < kSameThing);
  if (!forThis) {
    // At the thing and no hint (it came to where the bot already stood): a
    // step back and in again, as a player does to see the hint.
    if (d > kAtTarget) return false;
    if (_hintlessSince < 0) _hintlessSince = world.time;
    if (world.time - _hintlessSince < _tuning.hintWait) return false;
    glm::vec3 away(world.position.x - target.x, 0, world.position.z - target.z);
    if (glm::length(away) < 1e-3f) away = -world.cameraForward;
    _unstickTo = world.position + glm::normalize(away) * 2.5f;
    _unstickStraight = true;
    _unstickUntil = world.time + 1.2f;
    _hintlessSince = -1;
    return false;
  }
  _hintlessSince = -1;
  if (world.time - _lastUse < _tuning.useInterval) return false;
  _lastUse = world.time;
  intent.tap.push_back(KeyCode::E);
  return true;
}

bool HumanBrain::EnteringCabin(const BotWorld& world) {
  // At the door the way goes straight in; a bot that wanders off the doorstep walks back to it.
  if (Flat(world.position, *world.liftEntrance) < _tuning.cabinDoorstep) _enteringSince = world.time;
  return _enteringSince >= 0 && world.time - _enteringSince < _tuning.cabinEnterTime &&
         Flat(world.position, *world.liftCabin) < Flat(*world.liftEntrance, *world.liftCabin) + 1.0f;
}

Vec3 HumanBrain::ExploreTarget(const BotWorld& world) {
  if (_visited.size() != world.explorePoints.size()) {
    _visited.assign(world.explorePoints.size(), false);
    _exploreIndex = -1;
  }
  for (size_t i = 0; i < world.explorePoints.size(); ++i)
    if (Flat(world.position, world.explorePoints[i]) < _tuning.visitedRange) _visited[i] = true;
  if (_exploreIndex >= 0 && !_visited[static_cast<size_t>(_exploreIndex)])
    return world.explorePoints[static_cast<size_t>(_exploreIndex)];
  std::vector<int> open;
  for (size_t i = 0; i < _visited.size(); ++i)
    if (!_visited[i]) open.push_back(static_cast<int>(i));
  if (open.empty()) {
    // Everything seen once: walk the maze again.
    _visited.assign(_visited.size(), false);
    for (size_t i = 0; i < _visited.size(); ++i) open.push_back(static_cast<int>(i));
  }
  if (open.empty()) return world.position;
  // Mostly the nearest unseen room, sometimes any: bots spread over the maze.
  std::sort(open.begin(), open.end(), [&](int a, int b) {
    return Flat(world.position, world.explorePoints[static_cast<size_t>(a)]) <
           Flat(world.position, world.explorePoints[static_cast<size_t>(b)]);
  });
  size_t pick = _random.Value() < 0.7f ? 0 : static_cast<size_t>(_random.Range(0, static_cast<int32_t>(open.size())));
  _exploreIndex = open[pick];
  return world.explorePoints[static_cast<size_t>(_exploreIndex)];
}

BotIntent HumanBrain::Think(const BotWorld& world) {
  BotIntent intent = Decide(world);
  if (intent.goTo || intent.steerStraight) OpenDoorsOnTheWay(world, intent);
  // What a partner hears: the parts it takes and sets.
  if (world.inPlay && !world.dead) {
    if (world.carrying && !_carried) intent.callout = CalloutTookLiftPart;
    if (!world.carrying && _carried && !world.prisoner) intent.callout = CalloutSetLiftPart;
  }
  _carried = world.carrying && !world.dead;
  return intent;
}

void HumanBrain::OpenDoorsOnTheWay(const BotWorld& world, BotIntent& intent) {
  const SeenThing* door = Nearest(world, world.closedDoors);
  if (!door || Flat(world.position, door->position) > _tuning.doorReach) {
    _doorSince = -1;
    return;
  }
  if (world.time < _backOffUntil) {
    intent.goTo.reset();
    intent.steerStraight = _backOffTo;
    intent.arriveDistance = 0.2f;
    intent.goal += " (stepping back from a door)";
    return;
  }
  if (world.canInteract) {
    _doorSince = -1;
    if (world.time - _lastUse >= _tuning.useInterval) {
      _lastUse = world.time;
      intent.tap.push_back(KeyCode::E);
    }
    return;
  }
  // A closed door at hand and no hint: step back and come again, as a player does to see the hint.
  if (_doorSince < 0) _doorSince = world.time;
  if (world.time - _doorSince < _tuning.doorHintWait) return;
  _doorSince = -1;
  glm::vec3 away(world.position.x - door->position.x, 0, world.position.z - door->position.z);
  if (glm::length(away) < 1e-3f) away = -world.cameraForward;
  _backOffTo = world.position + glm::normalize(away) * _tuning.doorBackOff;
  _backOffUntil = world.time + _tuning.doorBackOffTime;
}

BotIntent HumanBrain::Decide(const BotWorld& world) {
  BotIntent intent;
  if (!world.inPlay || world.role != BotRole::Human) return intent;

  if (world.dead) {
    intent.goal = "respawn";
    if (_respawnAt < 0) _respawnAt = world.time + _random.Range(_tuning.respawnDelayMin, _tuning.respawnDelayMax);
    if (world.time >= _respawnAt) {
      intent.tap.push_back(KeyCode::R);
      _respawnAt = -1;
    }
    return intent;
  }
  _respawnAt = -1;
  if (world.prisoner) {
    intent.goal = "caged";
    return intent;
  }
  if (world.frozen) {
    intent.goal = "frozen";
    return intent;
  }
  if (world.cageExit) {
    intent.goal = "leave cage";
    intent.steerStraight = *world.cageExit;
    intent.arriveDistance = 0.2f;
    return intent;
  }

  if (world.time < _unstickUntil) {
    intent.goal = "walk off a jam";
    if (_unstickStraight)
      intent.steerStraight = _unstickTo;
    else
      intent.goTo = _unstickTo;
    intent.arriveDistance = 1.0f;
    if (Flat(world.position, _unstickTo) > 1.0f) return intent;
    _unstickUntil = -1;
  }

  // Once the lift opens, getting in comes before every fight but one at arm's length.
  if ((world.liftButtonActive || world.liftCountdown) && _liftOpenedAt < 0) _liftOpenedAt = world.time;
  const bool liftTime = (world.liftButtonActive || world.liftCountdown) && world.liftCabin && !world.carrying;
  const float fightRange = liftTime ? 1.5f : _tuning.fightRange;

  // Zombies: fight what is at hand (once it has been seen a moment), run from
  // it when too weak and there is room to run.
  const SeenThing* z = Nearest(world, world.zombies);
  bool zombieAtHand = z && Flat(world.position, z->position) < fightRange;
  if (!zombieAtHand)
    _zombieSince = -1;
  else if (_zombieSince < 0)
    _zombieSince = world.time;
  bool cornered = zombieAtHand && Flat(world.position, z->position) < 1.5f;
  if (zombieAtHand && (cornered || world.time - _zombieSince >= _tuning.reactionTime)) {
    float d = Flat(world.position, z->position);
    if (world.health < _tuning.fleeHealth && !cornered && !world.carrying) {
      intent.goal = "flee";
      Vec3 away = world.position + (world.position - z->position) * 3.0f;
      intent.steerStraight = away;
      intent.sprint = true;
      return intent;
    }
    intent.goal = "fight";
    intent.hold.insert(KeyCode::Space);
    if (d > 1.2f) intent.steerStraight = z->position;
    return intent;
  }

  // The Dozivaduv standing at hand is struck: every hit scores.
  if (world.dozivaduv && !liftTime && Flat(world.position, world.dozivaduv->position) < _tuning.monsterFightRange) {
    intent.goal = "fight the Dozivaduv";
    intent.hold.insert(KeyCode::Space);
    intent.lookAt = world.dozivaduv->position;
    if (Flat(world.position, world.dozivaduv->position) > 1.2f) intent.steerStraight = world.dozivaduv->position;
    return intent;
  }

  if (world.health < _tuning.healHealth)
    if (const SeenThing* kit = NearestWithin(world, world.firstAidKits); kit && !GaveUp(world, *kit)) {
      intent.goal = "heal";
      intent.goTo = kit->position;
      intent.arriveDistance = 0.3f;  // the pick-up takes effect on contact
      return intent;
    }

  if (world.carrying) {
    if (const SeenThing* socket = Nearest(world, world.sockets)) {
      intent.goal = "set part";
      intent.goTo = socket->position;
      intent.arriveDistance = 1.0f;
      UseWhenClose(world, socket->position, intent, true);
      return intent;
    }
    // Every socket is full and the lift is open: a spare part in his hands
    // would only keep him out of the ride (and his partners waiting for him).
    if (world.liftButtonActive || world.liftCountdown) {
      intent.goal = "drop a spare part";
      intent.tap.push_back(KeyCode::Q);
      return intent;
    }
    if (world.liftCabin) {
      intent.goal = "carry to lift";
      intent.goTo = *world.liftCabin;
      return intent;
    }
  }

  // A person in a cage is freed first, lift or no lift.
  if (world.keys > 0 && !world.carrying)
    for (const SeenThing& cage : world.lockedCages)
      if (std::any_of(world.people.begin(), world.people.end(), [&](const Person& p) { return p.id == cage.id; }) &&
          !GaveUp(world, cage)) {
        intent.goal = "free the person";
        intent.goTo = cage.position;
        intent.arriveDistance = 1.0f;
        UseWhenClose(world, cage.position, intent);
        return intent;
      }

  // The cabin is entered through its door; inside, the button is pressed (by
  // whoever is in first) and everybody waits for the ride. A person outside
  // is waited for until the last seconds of the partner wait.
  if (liftTime) {
    if (!world.inCabin && world.liftEntrance && !EnteringCabin(world)) {
      intent.goal = world.liftButtonActive ? "go to the lift" : "ride the lift";
      intent.goTo = *world.liftEntrance;
      intent.arriveDistance = 0.6f;
      return intent;
    }
    if (world.liftButtonActive && world.liftButton && WaitForPerson(world)) {
      intent.goal = world.people.empty() ? "wait for the others at the lift" : "wait for the person at the lift";
      intent.steerStraight = *world.liftCabin;
      intent.arriveDistance = 0.6f;
      intent.waiting = true;
      if (!_waitCalled && !world.people.empty()) intent.callout = CalloutWaitsAtLift;
      _waitCalled = true;
      return intent;
    }
    if (world.liftButtonActive && world.liftButton) {
      intent.goal = "press lift button";
      // Through the door first: the button is off the door's line, behind the front wall.
      intent.steerStraight = world.inCabin || !world.liftCabin ? *world.liftButton : *world.liftCabin;
      intent.arriveDistance = 0.5f;
      UseWhenClose(world, *world.liftButton, intent);
      return intent;
    }
    intent.goal = "ride the lift";
    intent.steerStraight = *world.liftCabin;
    intent.arriveDistance = 0.4f;
    intent.waiting = world.inCabin;
    return intent;
  }

  // A caged ally is freed with a key, unless a lift part lies much nearer.
  std::vector<SeenThing> parts;
  if (!world.carrying)
    for (const SeenThing& part : world.liftParts)
      if (!LeftForPerson(world, part)) parts.push_back(part);
  const SeenThing* nearPart = NearestWithin(world, parts);
  std::vector<SeenThing> cages;
  if (world.keys > 0)
    for (const SeenThing& cage : world.lockedCages)
      if (GoesToFree(world, cage)) cages.push_back(cage);
  if (world.keys > 0)
    if (const SeenThing* cage = NearestWithin(world, cages);
        cage &&
        (!nearPart || Flat(world.position, cage->position) < 2 * Flat(world.position, nearPart->position) + 10) &&
        !GaveUp(world, *cage)) {
      intent.goal = "free ally";
      intent.goTo = cage->position;
      intent.arriveDistance = 1.0f;
      UseWhenClose(world, cage->position, intent);
      return intent;
    }

  if (!world.carrying)
    if (const SeenThing* part = nearPart; part && !GaveUp(world, *part)) {
      intent.goal = "take part";
      intent.goTo = part->position;
      intent.arriveDistance = 0.8f;
      UseWhenClose(world, part->position, intent);
      return intent;
    }

  if (world.keys < 2)
    if (const SeenThing* key = NearestWithin(world, world.keysOnFloor); key && !GaveUp(world, *key)) {
      intent.goal = "take key";
      intent.goTo = key->position;
      intent.arriveDistance = 0.3f;
      return intent;
    }

  intent.goal = "explore";
  intent.goTo = ExploreTarget(world);
  intent.arriveDistance = 1.0f;
  return intent;
}

}  // namespace doz::bots
