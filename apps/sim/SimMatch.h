#pragma once
// One simulated match: every client of the room in this process, each with a
// bot at its controls, stepped frame by frame on a virtual clock (a fixed
// frame time, no sleeping) over the in-process loopback service or a real
// dozivaduv-roomd. The clients go the player's way: connect, meet in a
// private room (the master through the game's screens), get ready in the
// lobby, build the maze, play until the match ends or the time limit, then
// the end boards and the reward. With churn, clients leave and join at seeded
// moments.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apps/sim/SimReport.h"
#include "bots/BotSkill.h"
#include "engine/Logger.h"

namespace doz {
class App;
}

namespace doz::sim {

struct SimSettings {
  int players = 4;  // 2..6
  bool humansOnly = false;
  uint64_t seed = 1;
  int matches = 1;
  std::string server;  // HOST:PORT; empty: the embedded loopback service
  double maxMinutes = 15;
  bool churn = false;
  // How the bots play (the config/bots level).
  bots::BotSkill skill;
  // Each seat's Dozivaduv chance going into the match (seat 0 makes the room);
  // missing seats start at 0. The match's result gives the chances after it.
  std::vector<int32_t> seatChances;
  // Share of the seats that take the doubled reward (the advertisement's way), drawn per match and seat.
  float doubleRewardRate = 0.3f;
  // Seconds a free bot with a goal may move less than a metre before it counts as still.
  double stillAfter = 30;
  LogLevel logLevel = LogLevel::Off;
  float frameTime = 1.0f / 60.0f;
  // Threads that run the clients' frames (0: one per client, up to the machine's cores).
  // The match is the same whatever the number.
  int threads = 0;
  // Over a real network, once the match plays: wall time each frame leaves
  // the datagrams it sent to reach the server and come back relayed before
  // the next frame reads them, so the virtual clock never outruns the
  // packets (a frame of latency, as on the loopback) and still runs many
  // times faster than the wall. 0: no wait (the frames run free).
  double networkSettle = 0.001;
  // The master's client shows the game's screens (the lobby starts the match by its rule).
  bool masterScreens = true;
  // Called for every client after each of its frames (tests look in or correct fixtures here).
  std::function<void(App&)> afterFrame;
};

// A note from the match as it runs (churn events, stalls); the runner's caller prints or keeps them.
using SimNote = std::function<void(const std::string&)>;

MatchResult RunMatch(const SimSettings& settings, uint64_t matchSeed, const SimNote& note = {});

// Matches of one configuration in turn, each seat's Dozivaduv chance carried
// from one to the next as a player's profile keeps it. `note` gets each
// match's notes with its seed; `finished` each result as it comes.
std::vector<MatchResult> RunChain(SimSettings settings, const std::vector<uint64_t>& seeds,
                                  const std::function<void(uint64_t, const std::string&)>& note = {},
                                  const std::function<void(const MatchResult&)>& finished = {});

// Who leaves a churn match of this seed: "the master", "the Dozivaduv",
// "a human carrying a lift part" or "a caged human".
const char* ChurnKindOf(uint64_t matchSeed);

}  // namespace doz::sim
