#pragma once
// One bot at one client: at the end of every frame it looks at what the
// client shows (its senses), decides (a human's or the Dozivaduv's brain) and
// sets the touch layer's joystick and buttons, which the client samples at
// the start of its next frame, as it would a player's thumbs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bots/BotControls.h"
#include "bots/BotSenses.h"
#include "bots/BotSkill.h"
#include "bots/DozivaduvBrain.h"
#include "bots/HumanBrain.h"
#include "bots/NavRoute.h"
#include "engine/Event.h"

namespace doz {
class App;
}

namespace doz::bots {

struct BotDriverConfig {
  uint64_t seed = 1;
  // Look-pad units per degree of camera error (turning the camera to aim).
  float lookGain = 0.02f;
  // Look-pad units per degree of the crosshair's height error (tilting the camera).
  float pitchGain = 0.04f;
  // Sprint only when the camera already faces the way (sprint runs along it).
  float sprintAlignment = 0.95f;
  // False: a bot in the Dozivaduv's seat leaves it unplayed (matches of the humans alone).
  bool playsDozivaduv = true;
  BotSkill skill;
  // A free bot that has moved less than `stillDistance` metres in `stillTime`
  // seconds with a goal it does not mean to wait at gives that goal up for another.
  float stillTime = 8.0f;
  float stillDistance = 1.0f;
};

// The walk's direction bent round the deadly traps in the way (zero: wait for a spinner's blade to pass).
Vec3 AvoidHazards(const BotWorld& world, Vec3 direction);
// A spinner's blade stays clear of `at` long enough to step there.
bool BladeClear(const Hazard& h, Vec3 at);
// The walk's direction bent away from allies pressing close.
Vec3 KeepApart(const BotWorld& world, Vec3 direction);

class BotDriver {
 public:
  BotDriver(App& app, std::unique_ptr<BotSenses> senses, BotDriverConfig config = {});
  ~BotDriver();
  BotDriver(const BotDriver&) = delete;
  BotDriver& operator=(const BotDriver&) = delete;

  // One decision; the draw hook calls it each frame.
  void Step();
  // Stops playing and lets go of every control.
  void SetActive(bool active);
  // The player ids of the people (not bots) in the match: the human bots play with them as partners.
  void SetPeople(std::vector<int32_t> ids);
  // What the bot says to its partners (a callout key, "botTookLiftPart"), as it happens.
  Event<const std::string&> Callout;

  const BotWorld& World() const { return _world; }
  const std::string& Goal() const { return _goal; }
  const NavRoute& Route() const { return _route; }
  uint64_t Frames() const { return _frames; }
  // The bot means to stand where it is this frame (riding the lift, waiting for a person).
  bool Waiting() const { return _waiting; }
  // Not dead, caged or frozen: a character that can go where its goal is.
  bool Free() const;
  // Times it stood still with a goal and went for another.
  int Recoveries() const { return _recoveries; }

 private:
  void Apply(const BotIntent& intent);
  // Gives a goal up after standing still with it (the still watch).
  void WatchStill(const BotIntent& intent);

  App& _app;
  std::unique_ptr<BotSenses> _senses;
  BotDriverConfig _config;
  BotControls _controls;
  NavRoute _route;
  HumanBrain _human;
  DozivaduvBrain _dozivaduv;
  BotWorld _world;
  std::string _goal;
  bool _waiting = false;
  bool _inMatch = false;
  int _matches = 0;
  Vec3 _stillAt{0};
  float _stillSince = -1;
  int _recoveries = 0;
  bool _active = true;
  uint64_t _frames = 0;
  Subscription _hook;
};

}  // namespace doz::bots
