#pragma once
// One bot at one client: at the end of every frame it looks at what the
// client shows (its senses), decides (a human's or the Dozivaduv's brain) and
// sets the touch layer's joystick and buttons, which the client samples at
// the start of its next frame, as it would a player's thumbs.
#include <cstdint>
#include <memory>
#include <string>

#include "bots/BotControls.h"
#include "bots/BotSenses.h"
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
};

// The walk's direction bent round the deadly traps in the way.
Vec3 AvoidHazards(const BotWorld& world, Vec3 direction);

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

  const BotWorld& World() const { return _world; }
  const std::string& Goal() const { return _goal; }
  const NavRoute& Route() const { return _route; }
  uint64_t Frames() const { return _frames; }

 private:
  void Apply(const BotIntent& intent);

  App& _app;
  std::unique_ptr<BotSenses> _senses;
  BotDriverConfig _config;
  BotControls _controls;
  NavRoute _route;
  HumanBrain _human;
  DozivaduvBrain _dozivaduv;
  BotWorld _world;
  std::string _goal;
  bool _active = true;
  uint64_t _frames = 0;
  Subscription _hook;
};

}  // namespace doz::bots
