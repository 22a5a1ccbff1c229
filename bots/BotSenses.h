#pragma once
// How a bot looks at its client: fills a BotWorld from what that client shows
// (its objects, the local character, the camera, the maze's rooms). One
// implementation reads the game; tests give hand-made worlds.
#include "bots/BotWorld.h"

namespace doz {
class App;
}

namespace doz::bots {

class BotSenses {
 public:
  virtual ~BotSenses() = default;
  // False when there is nothing to play (no match scene, no character yet).
  virtual bool Sense(App& app, BotWorld& world) = 0;
};

}  // namespace doz::bots
