#pragma once
// The decisions of a human bot, one frame at a time, from what it sees: get
// out of trouble first (dead, caged, a zombie at hand, low health), then the
// match's work (carry parts to the lift, free caged allies, take keys), then
// back to the lift once it opens, and otherwise explore the rooms not yet
// seen; a closed door on the way is opened. Its random choices draw from its
// own seeded source.
#include <cstdint>
#include <map>
#include <vector>

#include "bots/BotIntent.h"
#include "bots/BotSkill.h"
#include "bots/BotWorld.h"
#include "engine/Random.h"

namespace doz::bots {

struct HumanTuning {
  float fightRange = 5.0f;         // a zombie this close is fought
  float monsterFightRange = 2.5f;  // the solid Dozivaduv this close is fought
  float fleeHealth = 0.25f;        // below this a bot runs from zombies unless cornered
  float healHealth = 0.6f;         // below this a known first-aid kit is fetched
  float useRange = 2.2f;           // close enough to press the action button at a target
  float visitedRange = 3.0f;       // an explore point this close counts as seen
  float respawnDelayMin = 1.0f, respawnDelayMax = 3.0f;
  float useInterval = 0.6f;   // seconds between two presses of the action button
  float giveUpAfter = 25.0f;  // seconds without getting closer to a target before another is tried
  float progressStep = 2.0f;  // metres closer that count as getting closer
  float detourSpeed = 3.0f;   // metres of straight distance per extra second a far target gets
  float doorReach = 2.0f;     // a closed door this close is opened on the way
  float doorHintWait = 1.0f;  // seconds at a closed door without its hint before stepping back
  float doorBackOff = 1.8f, doorBackOffTime = 0.6f;
  float cabinDoorstep = 1.0f;   // this close to the cabin's door the bot walks straight in
  float cabinEnterTime = 4.0f;  // seconds a walk in from the doorstep may take
  // Skill (BotSkill): the defaults play at once and take on every task.
  float reactionTime = 0;      // seconds a zombie is at hand before it is fought
  float planHorizon = 1e9f;    // things farther than this are not gone for
  float rescueRate = 1;        // share of caged allies a bot with a key goes to free
  float partnerWait = 90;      // seconds from the lift's opening the bots give a person outside it
  float partnerLastCall = 15;  // the last seconds of that wait, when the button may be pressed
  float allyWait = 0;          // seconds from the lift's opening they give an ally bot outside it
  float unstickTime = 4;       // seconds of walking elsewhere after standing still with a goal
  float hintWait = 3;          // seconds at a thing without its hint before stepping back and in again

  static HumanTuning From(const BotSkill& skill);
};

class HumanBrain {
 public:
  explicit HumanBrain(uint64_t seed, HumanTuning tuning = {}) : _random(seed), _tuning(tuning) {}
  BotIntent Think(const BotWorld& world);
  // The bot stood still with its goal: the target is dropped for a while and it walks elsewhere.
  void Unstick(const BotWorld& world);
  // The partner wait's clock: match seconds the lift opened (-1: not yet).
  float LiftOpenedAt() const { return _liftOpenedAt; }
  const HumanTuning& Tuning() const { return _tuning; }

 private:
  BotIntent Decide(const BotWorld& world);
  // Whatever the bot is after, a closed door in its way is opened.
  void OpenDoorsOnTheWay(const BotWorld& world, BotIntent& intent);
  bool EnteringCabin(const BotWorld& world);
  // `onlyThis`: the button is pressed only while the thing it would use is the target itself.
  bool UseWhenClose(const BotWorld& world, Vec3 target, BotIntent& intent, bool onlyThis = false);
  const SeenThing* Nearest(const BotWorld& world, const std::vector<SeenThing>& things) const;
  Vec3 ExploreTarget(const BotWorld& world);
  bool GaveUp(const BotWorld& world, const SeenThing& target);
  // A person is in the match, alive and outside the cabin, and the partner wait is not in its last seconds.
  bool WaitForPerson(const BotWorld& world) const;
  // A floor part left for a person (the one nearest him, or the last), for the partner wait.
  bool LeftForPerson(const BotWorld& world, const SeenThing& part);
  bool GoesToFree(const BotWorld& world, const SeenThing& cage);
  const SeenThing* NearestWithin(const BotWorld& world, const std::vector<SeenThing>& things) const;

  Random _random;
  HumanTuning _tuning;
  float _respawnAt = -1;
  float _lastUse = -1e9f;
  float _doorSince = -1;
  float _enteringSince = -1;
  float _backOffUntil = -1;
  Vec3 _backOffTo{0};
  std::vector<bool> _visited;
  int _exploreIndex = -1;
  // The target chased now and since when: one that cannot be reached is dropped for a while.
  int32_t _targetId = 0;
  float _targetSince = 0;
  float _targetBest = 0;  // the closest the bot has come to it
  float _targetFrom = 0;  // how far it was when the bot set out
  std::vector<std::pair<int32_t, float>> _droppedUntil;
  float _zombieSince = -1;  // a zombie at hand since (the reaction time)
  float _liftOpenedAt = -1;
  float _unstickUntil = -1;
  Vec3 _unstickTo{0};
  bool _unstickStraight = false;
  float _hintlessSince = -1;  // away from an ally pressed against it, not over the nav-mesh
  bool _carried = false;      // carried a part last frame (the callouts)
  bool _waitCalled = false;
  std::map<int32_t, float> _reservedSince;                  // parts left for a person, since
  std::map<int32_t, std::pair<bool, float>> _rescueChoice;  // per cage: goes to free it, until
};

}  // namespace doz::bots
