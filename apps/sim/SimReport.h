#pragma once
// What the simulator tells about its matches: per match the outcome, its
// length in match time, each player's result and the traffic; over all
// matches of one configuration the balancing figures. Written as a JSON
// report, a progress line per match and a summary table.
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace doz::sim {

// "escaped": the lift left with humans; "dozivaduv": the monster won;
// "left": the lift left with nobody; "unfinished": the time ran out first.
enum class Outcome { Unfinished, Escaped, Dozivaduv, Left };
const char* OutcomeName(Outcome o);

struct PlayerResult {
  int32_t playerId = -1;
  std::string nickname;
  std::string role;  // "human", "dozivaduv" or "" before the roles were given
  int32_t score = 0;
  bool escaped = false;
  int32_t kills = 0;
  int32_t zombieKills = 0;
  int32_t partsSet = 0;
  bool stayed = true;  // in the room to the end (churn takes some out)
  double walked = 0;   // metres its character covered
  // The reward panel at the end: what the roster said is due, what the profile gained.
  bool rewarded = false;
  int32_t rewardDue = 0;
  int32_t rewardPaid = 0;
  bool backInMenu = false;  // the client left the room and loaded the menu after the reward
  bool doubled = false;     // took the doubled reward (the advertisement's way)
  // The seat's Dozivaduv chance going into the match and after it (the reward and the choice change it).
  int32_t chanceBefore = 0, chanceAfter = 0;
  // A leaver: when (match seconds) and what he was then ("the master", "the Dozivaduv",
  // "a human carrying a lift part", "a caged human", "a human").
  double leftAt = -1;
  std::string leftAs;
};

// A free bot (alive, not caged or frozen, not meaning to wait) with a goal that
// moved less than a metre in 30 s of match time: where and what it was after.
struct StillBot {
  std::string nickname;
  int32_t playerId = -1;
  std::string role;
  std::string goal;  // the goal when it was first still
  float x = 0, z = 0;
  double since = 0;    // match seconds the still spell began
  double seconds = 0;  // how long it lasted (to the end of the match if it never moved again)
};

struct ClientTraffic {
  std::string client;
  double seconds = 0;  // match time connected
  uint64_t messagesIn = 0, bytesIn = 0, messagesOut = 0, bytesOut = 0;
  double MessagesPerSecond() const { return seconds > 0 ? (messagesIn + messagesOut) / seconds : 0; }
  double BytesDownPerSecond() const { return seconds > 0 ? bytesIn / seconds : 0; }
};

struct MatchResult {
  uint64_t seed = 0;
  int players = 0;
  bool humansOnly = false;
  bool churn = false;
  std::string skill = "normal";  // the bots' skill level
  Outcome outcome = Outcome::Unfinished;
  double matchSeconds = 0;     // from the match scene's load to the end (or the time limit)
  double wallSeconds = 0;      // the whole run: meeting, loading, play, boards, reward
  double playWallSeconds = 0;  // the wall time of the match time above
  uint64_t frames = 0;
  int escapes = 0;
  int kills = 0;
  int partsSet = 0;
  int zombiesKilled = 0;
  std::vector<PlayerResult> results;
  std::vector<ClientTraffic> traffic;
  // Every client that stayed shows its end boards; how many lines they hold.
  bool boardsShown = false;
  int boardLines = 0;
  // Every client that stayed saw the same outcome, final scores and end boards.
  bool agreed = true;
  std::string disagreement;
  // How far the match got ("lobby", "maze built", "playing", "ended"): where an unfinished one stopped.
  std::string reached;
  std::vector<StillBot> stills;
  // Churn's dropped connections: how many dropped, how many came back to their seat, and the
  // median seconds from the line back to the player in the room again.
  int drops = 0, rejoins = 0;
  double medianRejoinSeconds = 0;
  // The seats' Dozivaduv chances going into the match (in a chain; empty: all 0): with the seed they replay it alone.
  std::vector<int32_t> seatChancesIn;
  double LongestStill() const;
  // Match time per wall second while the match was played.
  double SpeedUp() const { return playWallSeconds > 0 ? matchSeconds / playWallSeconds : 0; }
  // Messages the room's clients sent and received, per second of match time.
  double RoomMessagesPerSecond() const;
  double MaxBytesDownPerClient() const;
};

// A share of matches with its 95 % interval (Wilson's).
struct Share {
  int count = 0, of = 0;
  double rate = 0, low = 0, high = 0;
};
Share ShareOf(int count, int of);

struct Balance {
  std::string configuration;  // "6 players, normal", "4 players, normal, humans only"
  int players = 0;
  std::string skill;
  int matches = 0;
  double escapeRate = 0;        // matches the humans escaped
  double dozivaduvWinRate = 0;  // matches the Dozivaduv won
  double unfinishedRate = 0;
  Share escape, dozivaduv, unfinished, left;
  double medianMatchSeconds = 0;
  // Each role's wins: a human seat wins when it escapes, the Dozivaduv's seat when the monster wins.
  Share humanSeatWins, dozivaduvSeatWins;
  // Seats (by their place in the room, 1 = the room's maker) that played the Dozivaduv, and how often.
  std::vector<int> dozivaduvBySeat;
  int stillBots = 0;  // still spells over these matches
  double longestStill = 0;
};

std::vector<Balance> BalanceOf(const std::vector<MatchResult>& matches);
std::string ProgressLine(const MatchResult& m, int index, int count);
std::string SummaryTable(const std::vector<MatchResult>& matches);
std::string BalanceTable(const std::vector<Balance>& figures);
// The still bots of the matches, one line each.
std::string StillReport(const std::vector<MatchResult>& matches);
nlohmann::json ToJson(const std::vector<MatchResult>& matches);

}  // namespace doz::sim
