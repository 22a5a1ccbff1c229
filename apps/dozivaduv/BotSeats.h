#pragma once
// Automation (--bots N): a match at once, the other seats played by bots.
// Each bot is a client of its own in this process (its own App, profile and
// scenes) on the player's room service: the embedded loopback, or the
// dozivaduv-roomd of --server. The player's client creates a private room,
// the bots join it, and the player, as its master, starts the match once
// everybody is in. The bots' frames run right after the player's, on the
// same thread and the same clock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/dozivaduv/BotCallout.h"
#include "common/Result.h"
#include "engine/Logger.h"

namespace rooms {
class LoopbackNetwork;
}
namespace doz {
class App;
}  // namespace doz

namespace doz::app {

struct BotSeatsConfig {
  int bots = 3;                   // 1..5
  bool botPlaysDozivaduv = true;  // else the player does
  std::string server;             // HOST:PORT; empty: the embedded loopback
  uint64_t seed = 1;
  float frameTime = 0;  // the player's fixed frame time; 0: the clock's
  LogLevel logLevel = LogLevel::Warning;
  std::string skill = "normal";  // the bots' skill: easy, normal or hard (config/bots)
  // The bots meet in the first bot's private room (it takes watchers) and
  // play; once its maze stands the player joins the running match and watches.
  bool watch = false;
};

class BotSeats {
 public:
  explicit BotSeats(BotSeatsConfig config);
  ~BotSeats();
  BotSeats(const BotSeats&) = delete;
  BotSeats& operator=(const BotSeats&) = delete;

  // The in-process service the player's room service must use; null with --server.
  ::rooms::LoopbackNetwork* Network() const { return _network.get(); }
  // Makes the bot clients; the player's App has its room service and content by now.
  // Refused (and no bot made) when the skill is not one of config/bots.
  Result<void> Start(App& player);
  // Once per frame, after the player's: the bots' frames and the way into the match.
  void Step();
  bool MatchStarted() const { return _started; }

 private:
  struct Seat;
  void Meet();
  // The way of --watch: the bots' room and match, then the player comes in.
  void MeetToWatch();

  BotSeatsConfig _config;
  std::unique_ptr<::rooms::LoopbackNetwork> _network;
  std::vector<std::unique_ptr<Seat>> _seats;
  App* _player = nullptr;
  std::string _key;
  bool _playerConnecting = false, _roomAsked = false, _lobbyShown = false, _started = false, _gaveUp = false;
  double _now = 0, _allInSince = -1;
  bool _peopleSet = false;
  BotCallout _callout;
};

}  // namespace doz::app
