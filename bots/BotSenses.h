#pragma once
// How a bot looks at its client: fills a BotWorld from what that client shows
// (its objects, the local character, the camera, the maze's rooms). One
// implementation reads the game; tests give hand-made worlds.
#include <vector>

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
  // The player ids of the people (not bots) in the match; senses that can see them fill BotWorld::people.
  virtual void SetPeople(std::vector<int32_t> ids) { (void)ids; }
};

}  // namespace doz::bots
