#pragma once
// The senses of a bot in the real game: the local character and its states,
// the gameplay camera, the things of the maze (by the agreed template names),
// the cages holding allies and the rooms to explore, read from the client's
// objects. Nothing is changed here.
#include "bots/BotSenses.h"

namespace doz::bots {

class GameSenses : public BotSenses {
 public:
  bool Sense(App& app, BotWorld& world) override;
};

}  // namespace doz::bots
