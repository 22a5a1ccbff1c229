#pragma once
// The decisions of a Dozivaduv bot: as a ghost it roams toward the humans,
// keeps off while they block its taking form, and takes solid form when its
// rules allow; solid, it chases the nearest human, freezes the ones around it
// with the area attack and launches the head once the crosshair is on a
// human; it turns ghost again to travel when no human has been near for a
// while, and revives when killed. Its random choices draw from its own seeded source.
#include <cstdint>
#include <vector>

#include "bots/BotIntent.h"
#include "bots/BotSkill.h"
#include "bots/BotWorld.h"
#include "engine/Random.h"

namespace doz::bots {

struct DozivaduvTuning {
  float aoeRange = 4.0f;          // humans this close are worth a cast (the freezing volume reaches 5 m)
  float aimRange = 12.0f;         // humans this close are aimed at with the crosshair
  float pointBlank = 3.0f;        // closer than this the crosshair misses: it steps back to aim
  float standOff = 6.0f;          // with the head ready it chases no closer than this
  float backOffTime = 1.0f;       // seconds of stepping straight back before a sidestep
  float sideStepTime = 1.0f;      // seconds of the sidestep round a human who follows
  float passTime = 2.0f;          // seconds of going past him when both fail (a corner)
  float circleAfter = 2.0f;       // seconds aimed in range without a lock before circling round the human
  float circleStep = 70.0f;       // degrees round the human it goes to look from elsewhere
  float stalkDistance = 14.0f;    // a ghost keeps this far from humans until it may take form
  float nearDistance = 30.0f;     // a human this close is worth staying solid for
  float hideAfterAlone = 12.0f;   // seconds without a human near before turning ghost to travel
  float blockedMoveOff = 3.0f;    // seconds of humans blocking the form before the ghost moves off
  float moveOffDistance = 25.0f;  // how far from the humans the ghost goes to take form
  float reviveDelayMin = 1.0f, reviveDelayMax = 2.5f;
  float formDelayMax = 2.0f;  // a short seeded wait before taking solid form
  // Skill (BotSkill): the defaults strike at once with everything it has.
  float reactionTime = 0;        // seconds a human is near before it is attacked
  float aimError = 0;            // degrees the aim strays, redrawn every second
  float openingGrace = 0;        // seconds from the match's start it keeps out of the start room, striking nobody
  float startRoomReach = 14.0f;  // this close to the start room's middle counts as in it
  bool useHead = true, useFreeze = true, useGhost = true;
  float unstickTime = 4;  // seconds of going elsewhere after standing still with a goal
  // A human carrying a lift part counts as this many metres nearer when it picks whom to hunt.
  float carrierPull = 0;
  // Once the lift is open it waits for the humans at the start room unless one is this near.
  float guardLiftUnless = 0;
  // With no human to hunt it waits this far from a caged human's cage (0: it roams instead).
  float watchCages = 0;

  static DozivaduvTuning From(const BotSkill& skill);
};

class DozivaduvBrain {
 public:
  explicit DozivaduvBrain(uint64_t seed, DozivaduvTuning tuning = {}) : _random(seed), _tuning(tuning) {}
  BotIntent Think(const BotWorld& world);
  // The bot stood still with its goal: it goes elsewhere for a while.
  void Unstick(const BotWorld& world);

 private:
  BotIntent Decide(const BotWorld& world);
  // The aim point with the skill's error.
  Vec3 Aim(const BotWorld& world, const SeenThing& prey);
  const SeenThing* NearestPrey(const BotWorld& world) const;
  Vec3 Wander(const BotWorld& world);
  // A room at least `distance` from every human (the farthest one when none is).
  int FarFromPrey(const BotWorld& world, float distance);

  Random _random;
  DozivaduvTuning _tuning;
  float _reviveAt = -1;
  float _formAt = -1;
  float _lastPreyNear = -1;
  float _blockedSince = -1;
  float _backOffSince = -1;
  float _unlockedSince = -1;
  float _sideSign = 1;
  bool _castHeld = false;
  bool _movingOff = false;
  int _wanderIndex = -1;
  float _preyNearSince = -1;
  float _startedAt = -1;  // the first frame in play: the opening's clock
  float _aimDrawnAt = -1e9f;
  float _aimX = 0, _aimY = 0;
  float _unstickUntil = -1;
};

}  // namespace doz::bots
