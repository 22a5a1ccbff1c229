#pragma once
// The decisions of a Dozivaduv bot: as a ghost it roams toward the humans and
// takes solid form when its rules allow; solid, it chases the nearest human,
// freezes the ones around it with the area attack and bites with the head
// from a distance; it turns ghost again when nobody has been in sight for a
// while, and revives when killed. Its random choices draw from its own seeded source.
#include <cstdint>

#include "bots/BotIntent.h"
#include "bots/BotWorld.h"
#include "engine/Random.h"

namespace doz::bots {

struct DozivaduvTuning {
  float aoeRange = 3.5f;         // humans this close are worth a cast
  float headRange = 10.0f;       // the head is launched at humans within this reach
  float headMinRange = 2.0f;     // closer than this the area attack serves better
  float aimTolerance = 6.0f;     // degrees between the camera and the target for a launch
  float stalkDistance = 14.0f;   // a ghost keeps this far from humans until it may take form
  float hideAfterAlone = 12.0f;  // seconds without prey before turning ghost to travel
  float reviveDelayMin = 1.0f, reviveDelayMax = 2.5f;
  float formDelayMax = 2.0f;  // a short seeded wait before taking solid form
};

class DozivaduvBrain {
 public:
  explicit DozivaduvBrain(uint64_t seed, DozivaduvTuning tuning = {}) : _random(seed), _tuning(tuning) {}
  BotIntent Think(const BotWorld& world);

 private:
  const SeenThing* NearestPrey(const BotWorld& world) const;
  Vec3 Wander(const BotWorld& world);

  Random _random;
  DozivaduvTuning _tuning;
  float _reviveAt = -1;
  float _formAt = -1;
  float _lastPreySeen = 0;
  bool _castHeld = false;
  int _wanderIndex = -1;
};

}  // namespace doz::bots
