#pragma once
// Bots in the empty seats of a room: a player alone (the desktop game with
// its embedded room service, or anyone in a room that will not fill) gets a
// bot client per empty seat, up to the match size. The bots reach the same
// room service as the player's client, join its room and play the match
// from there, each on its own App in this process.
//
// The host's program owns the seats and calls Tick() once per frame after its
// own client's frame; the bots' frames then last as long as the host's.
// When the host leaves the room, its bots leave with it and are dropped.
//
// The bots play at the seats' skill ("easy", "normal", "hard"), as partners of
// the host: they leave him tasks, wait for him at the lift, free him from a
// cage, and call out what they do (Callout: "Bot 2", "botTookLiftPart"). Each
// seat keeps its Dozivaduv chance from one room to the next, as a player's
// profile does: the rules lower it when the seat is chosen, and the seat's
// reward (taken when the host leaves the match) raises it.
//
// With the lobby (a host that shows the menu's screens): the seats fill when
// the host, master of his room, presses ready with seats still empty; each
// bot presses ready as it sits down, and the lobby's own rule starts the
// match. Without a lobby, StartWithBots() starts it once the bots sit.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bots/BotClient.h"
#include "bots/BotSkill.h"
#include "common/Result.h"
#include "engine/Event.h"

namespace doz {
class App;
}

namespace doz::bots {

struct BotSeatsConfig {
  int matchSize = 6;  // seats of a full match (2..6)
  uint64_t seed = 1;  // the bots' seeds derive from it
  LogLevel logLevel = LogLevel::Warning;
  std::string namePrefix = "Bot";  // nicknames "Bot 1", "Bot 2", ...
  // Registers the game's templates and scenes on each bot's App (content's RegisterContent).
  std::function<void(App&)> prepare;
  // Fill the empty seats when the host, master of his room, is ready in the lobby.
  bool fillWhenHostReady = true;
  // The bots' skill, a level of the config/bots resource.
  std::string skill = "normal";
  // The Dozivaduv chances the seats start with (seat order); missing ones start at 0.
  std::vector<int32_t> seatChances;
};

class BotSeats {
 public:
  BotSeats(App& host, BotSeatsConfig config);
  ~BotSeats();
  BotSeats(const BotSeats&) = delete;
  BotSeats& operator=(const BotSeats&) = delete;

  // A bot client for every empty seat of the host's room: the host must be
  // in a room, as its master, and the room open. The number of bots added.
  Result<int> FillEmptySeats();
  // The master's start for a room that cannot fill: fills the empty seats and
  // starts the match once every bot has taken its seat (in a later Tick).
  Result<void> StartWithBots();
  bool StartPending() const { return _startPending; }

  // Once per host frame, after the host's own: every bot's frame of `dt`.
  void Tick(float dt);

  // The skill of the bots that sit down from now on; an unknown level is refused and changes nothing.
  Result<void> SetSkill(const std::string& level);
  const BotSkill& Skill() const { return _skill; }
  // Each seat's Dozivaduv chance as it stands (seat order: the first bot made in a room is seat 0).
  const std::vector<int32_t>& SeatChances() const { return _seatChances; }
  // What a bot tells its partner: its name and the callout's localization
  // key ("Bot 2", "botTookLiftPart"); the host's display words it.
  Event<const std::string&, const std::string&> Callout;

  size_t Count() const { return _bots.size(); }
  BotClient& Bot(size_t i) { return *_bots[i].client; }
  // Every bot sits in the host's room.
  bool Seated() const;

 private:
  struct Seat {
    std::unique_ptr<BotClient> client;
    bool joinAsked = false;
    bool ready = false;  // pressed ready in the lobby
    size_t index = 0;    // the seat's place among the bots
    Subscription callout;
  };
  void Advance(Seat& seat);
  // The bots' rewards at the end of the match, then their chances are kept and the bots go.
  void DropBots();
  // The host is master of an open room and ready in its lobby.
  bool HostReadyInLobby() const;

  App& _host;
  BotSeatsConfig _config;
  std::vector<Seat> _bots;
  std::string _room;
  bool _privateRoom = false;
  bool _startPending = false;
  std::string _filledRoom;  // the room whose seats the host's ready filled
  int _made = 0;
  BotSkill _skill;
  std::vector<int32_t> _seatChances;
};

}  // namespace doz::bots
