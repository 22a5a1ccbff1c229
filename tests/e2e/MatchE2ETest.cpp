// Whole matches of bots through the simulator's runner: every client of the
// room in one process, over the loopback or a real dozivaduv-roomd, from the
// menu through the lobby (the master on the game's screens: the private
// room, the ready press, the lobby's start rule), the maze and its play to the
// end boards and the reward (the master's board continue and reward panel),
// every client that stayed agreeing on the outcome, the scores and the boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "apps/sim/SimMatch.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "maze/Generator2D.h"
#include "session/LobbyManager.h"
#include "session/PlayerManager.h"
#include "tests/match/HostileSeat.h"
#include "tests/rooms/RoomdProcess.h"

namespace doz::sim {
namespace {

// Seeds whose matches end within a few minutes of match time (a seed plays
// the same match every time; a change to the bots or the rules may call for new ones).
constexpr uint64_t kFourPlayerSeed = 5, kChurnSeed = 1, kUdpSeed = 4;

void ExpectEveryoneAgreesAndPlays(const MatchResult& m, int stayers, int dozivaduvStays = 1) {
  EXPECT_TRUE(m.agreed) << m.disagreement;
  EXPECT_EQ(m.reached == "playing" || m.reached == "ended", true) << m.reached;
  int humans = 0, dozivaduv = 0, walkers = 0, stayed = 0;
  for (const PlayerResult& p : m.results) {
    if (!p.stayed) continue;
    ++stayed;
    humans += p.role == "human";
    dozivaduv += p.role == "dozivaduv";
    walkers += p.role == "human" && p.walked > 10.0;
  }
  EXPECT_EQ(stayed, stayers);
  EXPECT_EQ(dozivaduv, dozivaduvStays) << "one seat plays the Dozivaduv";
  EXPECT_GE(walkers, humans > 0 ? 1 : 0) << "the human bots left their cages and explored";
  for (const ClientTraffic& t : m.traffic) EXPECT_GT(t.messagesIn, 0u) << t.client;
}

// The match ended for everybody: the same outcome, scores and boards on every
// client that stayed, a final line from every human who stayed, and every
// such client paid what its roster said and back in the menu.
void ExpectTheEnd(const MatchResult& m) {
  ASSERT_EQ(m.reached, "ended") << OutcomeName(m.outcome);
  EXPECT_NE(m.outcome, Outcome::Unfinished);
  EXPECT_TRUE(m.agreed) << m.disagreement;
  EXPECT_TRUE(m.boardsShown);
  int humans = 0, escaped = 0;
  for (const PlayerResult& p : m.results) {
    if (!p.stayed) continue;
    humans += p.role == "human";
    escaped += p.escaped;
    EXPECT_TRUE(p.rewarded) << p.nickname;
    EXPECT_EQ(p.rewardPaid, p.rewardDue) << p.nickname << " was paid what the roster owed";
    if (p.role == "human") {
      // The plain reward is half the score; the doubled one its multiple.
      if (p.doubled)
        EXPECT_GE(p.rewardDue, p.score / 2) << p.nickname;
      else
        EXPECT_EQ(p.rewardDue, p.score / 2) << p.nickname;
    }
    // The reward rule moved the chance: +1 plain, +2 doubled (from 0 for the one chosen).
    int32_t from = p.role == "dozivaduv" ? 0 : p.chanceBefore;
    EXPECT_EQ(p.chanceAfter, from + (p.doubled ? 2 : 1)) << p.nickname;
    EXPECT_TRUE(p.backInMenu) << p.nickname << " left the room for the menu";
  }
  EXPECT_EQ(m.boardLines, humans);
  EXPECT_EQ(m.escapes, escaped);
  if (m.outcome == Outcome::Escaped) {
    EXPECT_GE(m.escapes, 1);
  }
  if (m.outcome == Outcome::Dozivaduv) {
    EXPECT_TRUE(m.kills >= 5 || humans == 0) << m.kills << " kills";
  }
  if (m.outcome == Outcome::Escaped || m.outcome == Outcome::Left) {
    EXPECT_GE(m.partsSet, 1) << "the lift opens only with its parts set";
  }
}

SimSettings Whole(int players) {
  SimSettings s;
  s.players = players;
  s.maxMinutes = 8;
  return s;
}

TEST(MatchE2E, FourPlayersOverTheLoopbackFromTheRoomToTheEndBoardsAndTheRewardAgreeing) {
  SimSettings oneThread = Whole(4);
  oneThread.threads = 1;
  MatchResult m = RunMatch(oneThread, kFourPlayerSeed);
  ExpectEveryoneAgreesAndPlays(m, 4);
  ExpectTheEnd(m);
  EXPECT_GT(m.SpeedUp(), 1.0) << "a virtual clock runs ahead of the wall clock";
  // One seed, one match: the same seed plays the same match, on one thread or four.
  SimSettings fourThreads = Whole(4);
  fourThreads.threads = 4;
  MatchResult again = RunMatch(fourThreads, kFourPlayerSeed);
  EXPECT_EQ(again.outcome, m.outcome);
  EXPECT_EQ(again.frames, m.frames);
  ASSERT_EQ(again.results.size(), m.results.size());
  for (size_t i = 0; i < m.results.size(); ++i) {
    EXPECT_DOUBLE_EQ(again.results[i].walked, m.results[i].walked);
    EXPECT_EQ(again.results[i].score, m.results[i].score);
  }
}

TEST(MatchE2E, SixPlayersWithChurnALateJoinerAndALeaverKnownByIdAndRoleTheRestAgree) {
  SimSettings s = Whole(6);
  s.churn = true;
  std::vector<std::string> notes;
  MatchResult m = RunMatch(s, kChurnSeed, [&](const std::string& n) { notes.push_back(n); });
  auto noted = [&](const std::string& part) {
    return std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(part) != n.npos; });
  };
  EXPECT_TRUE(noted("joins the lobby late"));
  int leavers = 0;
  for (const PlayerResult& p : m.results) {
    if (p.stayed) continue;
    ++leavers;
    EXPECT_GT(p.playerId, 0) << p.nickname << " is known by his id after he left";
    EXPECT_FALSE(p.role.empty()) << p.nickname;
    EXPECT_NE(p.leftAs.find("player " + std::to_string(p.playerId)), std::string::npos) << p.leftAs;
    EXPECT_TRUE(noted(p.nickname + " (" + p.leftAs)) << p.leftAs;
    EXPECT_GT(p.leftAt, 0);
  }
  EXPECT_EQ(leavers, 1);
  // Two seats lost their connection for a while and came back to their held seats.
  EXPECT_EQ(m.drops, 2);
  EXPECT_EQ(m.rejoins, 2);
  EXPECT_TRUE(noted("drops for")) << "a drop is noted";
  bool monsterLeft = std::any_of(m.results.begin(), m.results.end(),
                                 [](const PlayerResult& p) { return !p.stayed && p.role == "dozivaduv"; });
  ExpectEveryoneAgreesAndPlays(m, 5, monsterLeft ? 0 : 1);
  ExpectTheEnd(m);
}

// The seed picks who leaves: every kind of seat goes in some match, and the
// rest play the match to its end, agreeing.
TEST(MatchE2E, ChurnTakesTheMasterTheDozivaduvACarrierOrACagedHumanByTheSeed) {
  struct Case {
    uint64_t seed;
    const char* kind;    // what the seed asks for
    const char* marker;  // how the leaver is described when he goes
  } cases[] = {
      {5, "the master", ", the master"},
      {1, "the Dozivaduv", "the Dozivaduv"},
      {3, "a human carrying a lift part", "carrying a lift part"},
      {4, "a caged human", ", caged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_STREQ(ChurnKindOf(c.seed), c.kind);
    SimSettings s = Whole(4);
    s.churn = true;
    MatchResult m = RunMatch(s, c.seed);
    auto leaver = std::find_if(m.results.begin(), m.results.end(), [](const PlayerResult& p) { return !p.stayed; });
    ASSERT_NE(leaver, m.results.end());
    EXPECT_NE(leaver->leftAs.find(c.marker), std::string::npos) << leaver->leftAs;
    EXPECT_GT(leaver->playerId, 0);
    ExpectTheEnd(m);
  }
}

// Two players: the human leaves, the Dozivaduv is told nobody is left, and
// its client (the master's screens) presses on through that notice, its board
// and the reward, and is paid.
TEST(MatchE2E, TwoPlayersWithChurnEndOnTheNoPlayersLeftPathAndTheWinnerIsPaid) {
  SimSettings s = Whole(2);
  s.churn = true;
  MatchResult m = RunMatch(s, 2);
  ASSERT_EQ(m.outcome, Outcome::Dozivaduv);
  ExpectTheEnd(m);
  ASSERT_EQ(m.results.size(), 2u);
  EXPECT_TRUE(m.results[0].stayed);
  EXPECT_EQ(m.results[0].role, "dozivaduv");
  EXPECT_TRUE(m.results[0].rewarded);
  EXPECT_GT(m.results[0].rewardPaid, 0);
  EXPECT_FALSE(m.results[1].stayed);
}

// Bot seats keep their chance from match to match by the reward rule, so the
// Dozivaduv is not always the same seat: each match's monster is a seat with the
// highest chance going in.
TEST(MatchE2E, TheDozivaduvRotatesBetweenTheSeatsOverAChainOfMatches) {
  SimSettings s = Whole(3);
  std::vector<uint64_t> seeds;
  for (uint64_t k = 0; k < 12; ++k) seeds.push_back(20 + k);
  std::vector<MatchResult> chain = RunChain(s, seeds);
  std::set<size_t> monsterSeats;
  for (size_t k = 0; k < chain.size(); ++k) {
    const MatchResult& m = chain[k];
    int32_t best = 0;
    for (const PlayerResult& p : m.results) best = std::max(best, p.chanceBefore);
    for (size_t i = 0; i < m.results.size(); ++i) {
      const PlayerResult& p = m.results[i];
      if (k > 0) {
        EXPECT_EQ(p.chanceBefore, chain[k - 1].results[i].chanceAfter) << "the seat keeps its chance";
      }
      if (p.role != "dozivaduv") continue;
      monsterSeats.insert(i);
      EXPECT_EQ(p.chanceBefore, best) << "match " << k << ": the highest chance plays the Dozivaduv";
    }
  }
  EXPECT_GE(monsterSeats.size(), 2u) << "the Dozivaduv moved between seats";
}

TEST(MatchE2E, AMatchOverRealUdpAgainstRoomdKeepsEveryClientAgreeing) {
  // The node relays every arrival at once, so what a frame sent is back
  // within the sim's settle time and the match time keeps to the packets.
  rooms::test::RoomdProcess roomd({"--pass-ms", "0"});
  ASSERT_GT(roomd.port, 0) << "dozivaduv-roomd did not start";
  SimSettings s = Whole(6);
  s.server = "127.0.0.1:" + std::to_string(roomd.port);
  s.maxMinutes = 10;
  // A real network delivers by the wall clock, so a seed does not replay one
  // match exactly: whichever way it goes, it ends, and everyone agrees.
  MatchResult m = RunMatch(s, kUdpSeed);
  ExpectEveryoneAgreesAndPlays(m, 6);
  ExpectTheEnd(m);
  EXPECT_GT(m.SpeedUp(), 1.0) << "settled frames still run ahead of the wall clock";
  EXPECT_EQ(roomd.Stop(), 0);
}

// Churn over a real network: two clients' games stop for 5 to 20 s of match
// time at seeded moments (the node's time-out drops them and holds their
// seats), then come back to their seats; every client agrees at the end.
TEST(MatchE2E, OverRealUdpTwoClientsDropAndComeBackToTheirSeatsAndEveryClientAgrees) {
  rooms::test::RoomdProcess roomd({"--pass-ms", "0", "--rejoin-seconds", "60"});
  ASSERT_GT(roomd.port, 0) << "dozivaduv-roomd did not start";
  SimSettings s = Whole(6);
  s.server = "127.0.0.1:" + std::to_string(roomd.port);
  s.churn = true;
  s.maxMinutes = 10;
  std::vector<std::string> notes;
  MatchResult m = RunMatch(s, kChurnSeed, [&](const std::string& n) { notes.push_back(n); });
  std::string all;
  for (const std::string& n : notes) all += n + "\n";
  EXPECT_EQ(m.drops, 2) << all;
  EXPECT_EQ(m.rejoins, 2) << all;
  // A real network does not replay one match exactly, and the match may run to the time limit:
  // whichever way it goes, every client that stayed agrees on the outcome and the scores. (A
  // returner's end board may lack a line: the node does not replay the unbuffered calls of its
  // absence, so its copy of who carried what can differ and it refuses a line it cannot check.)
  EXPECT_TRUE(m.reached == "playing" || m.reached == "ended") << m.reached;
  if (!m.agreed) {
    const std::string& d = m.disagreement;
    auto seen = [&](size_t from) {
      size_t at = d.find(" saw ", from), boards = d.find(" [boards", at);
      return at == std::string::npos || boards == std::string::npos ? std::string() : d.substr(at, boards - at);
    };
    std::string first = seen(0), second = seen(d.find("], ") + 1);
    EXPECT_FALSE(first.empty()) << d;
    EXPECT_EQ(first, second) << "the outcome and the scores differ: " << d;
  }
  EXPECT_EQ(roomd.Stop(), 0);
}

// The last seat of the room, a human, turned hostile once the maze stands:
// every few seconds it sends the whole table of forbidden and out-of-bounds
// calls, forges its pose, and once tries to create what it may not.
struct HostileSeat {
  int everyFrames = 120;
  std::map<App*, int> frames;
  bool created = false;
  size_t bursts = 0;
  std::map<PlayerId, uint64_t> linesWritten;  // per client, its log's lines so far

  void AfterFrame(App& app, bool attack) {
    auto& s = net::RoomService::Of(app);
    if (!s.InRoom()) return;
    linesWritten[s.LocalPlayerId()] = app.Log().Written();
    PlayerId last = 0;
    for (const auto& p : s.Client().Players()) last = std::max(last, p.id);
    // In the lobby and in the built maze.
    Generator2D* maze = app.GetInstance<Generator2D>();
    bool inMatch = maze && maze->IsMazeBuilt();
    if (!attack || s.LocalPlayerId() != last || (!inMatch && !app.GetInstance<LobbyManager>())) return;
    if (++frames[&app] % everyFrames != 0) return;
    App::CurrentScope scope(app);
    PlayerId dozivaduv = PlayerManager::DovedozozPlayerId(), honest = kNoPlayer;
    for (const auto& p : s.Client().Players())
      if (p.id != last && p.id != dozivaduv) honest = p.id;
    test::hostile::Attack(app, honest, dozivaduv);
    test::hostile::ForgedPose(app);
    if (inMatch && !created) {
      test::hostile::ForbiddenCreations(app);
      created = true;
    }
    ++bursts;
  }
};

TEST(HostileSeatE2E, WithTheLastSeatHostileTheMatchPlaysExactlyAsWithThatSeatPlayingHonestly) {
  SimSettings s = Whole(4);
  s.threads = 1;
  s.logLevel = LogLevel::Info;
  HostileSeat honestRun, hostileRun;
  s.afterFrame = [&](App& app) { honestRun.AfterFrame(app, false); };
  MatchResult honest = RunMatch(s, kFourPlayerSeed);
  s.afterFrame = [&](App& app) { hostileRun.AfterFrame(app, true); };
  MatchResult attacked = RunMatch(s, kFourPlayerSeed);
  ExpectTheEnd(attacked);
  EXPECT_GT(hostileRun.bursts, 10u);
  EXPECT_EQ(attacked.outcome, honest.outcome);
  EXPECT_EQ(attacked.matchSeconds, honest.matchSeconds);
  EXPECT_EQ(attacked.frames, honest.frames);
  EXPECT_EQ(attacked.kills, honest.kills);
  EXPECT_EQ(attacked.partsSet, honest.partsSet);
  EXPECT_EQ(attacked.escapes, honest.escapes);
  EXPECT_EQ(attacked.zombiesKilled, honest.zombiesKilled);
  ASSERT_EQ(attacked.results.size(), honest.results.size());
  for (size_t i = 0; i < honest.results.size(); ++i) {
    const PlayerResult &a = attacked.results[i], &h = honest.results[i];
    EXPECT_EQ(a.score, h.score) << h.nickname;
    EXPECT_EQ(a.kills, h.kills) << h.nickname;
    EXPECT_EQ(a.escaped, h.escaped) << h.nickname;
    EXPECT_DOUBLE_EQ(a.walked, h.walked) << h.nickname;
    EXPECT_EQ(a.rewardPaid, h.rewardPaid) << h.nickname;
  }
  std::cout << OutcomeName(honest.outcome) << " in " << honest.matchSeconds << " s honest, "
            << OutcomeName(attacked.outcome) << " in " << attacked.matchSeconds << " s with " << hostileRun.bursts
            << " hostile bursts; log lines per client (honest run / hostile run):";
  for (auto [id, lines] : honestRun.linesWritten)
    std::cout << " player " << id << " " << lines << "/" << hostileRun.linesWritten[id];
  std::cout << "\n";
}

TEST(HostileSeatE2E, OverRealUdpTheHonestClientsAgreeWithTheLastSeatHostile) {
  rooms::test::RoomdProcess roomd({"--pass-ms", "0"});
  ASSERT_GT(roomd.port, 0) << "dozivaduv-roomd did not start";
  SimSettings s = Whole(6);
  s.server = "127.0.0.1:" + std::to_string(roomd.port);
  s.maxMinutes = 10;
  HostileSeat hostile;
  s.afterFrame = [&](App& app) { hostile.AfterFrame(app, true); };
  MatchResult m = RunMatch(s, kUdpSeed);
  ExpectEveryoneAgreesAndPlays(m, 6);
  ExpectTheEnd(m);
  EXPECT_GT(hostile.bursts, 10u);
  EXPECT_EQ(roomd.Stop(), 0);
}

}  // namespace
}  // namespace doz::sim
