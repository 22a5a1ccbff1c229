#pragma once
// The desktop game's bot players behind its menu: Practice (a private room
// of the chosen size whose other seats bots take, started once they sit) and
// the lobby's "fill with bots" for the master of a room. The bots are whole
// clients in this process on the player's room service (his embedded one, or
// the server of --server), ticked after each of the player's frames; they
// leave when he leaves the room.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/dozivaduv/BotCallout.h"
#include "bots/BotSeats.h"
#include "engine/Event.h"
#include "ui/UiPorts.h"

namespace doz {
class App;
}

namespace doz::app {

class MenuBots : public IBotHost {
 public:
  // Registers itself as the player's bot host; unregisters when it goes.
  MenuBots(App& player, uint64_t seed);
  ~MenuBots() override;
  MenuBots(const MenuBots&) = delete;
  MenuBots& operator=(const MenuBots&) = delete;

  Result<void> StartPractice(int seats, const std::string& skill, bool playDozivaduv) override;
  Result<int> FillEmptySeats(const std::string& skill) override;

  // Once per player frame, after it.
  void Tick(float dt);
  size_t BotCount() const { return _seats ? _seats->Count() : 0; }
  const std::string& Skill() const { return _skill; }

 private:
  Result<void> CheckSkill(const std::string& skill);
  // `chances`: the seats' Dozivaduv chances going in (who plays the monster).
  void NewSeats(int matchSize, std::vector<int32_t> chances = {});

  App& _player;
  uint64_t _seed;
  std::unique_ptr<bots::BotSeats> _seats;
  BotCallout _callout;
  Subscription _callouts;
  std::string _skill = "normal";
  bool _practicePending = false, _roomAsked = false, _readyPending = false;
  int _round = 0;
};

}  // namespace doz::app
