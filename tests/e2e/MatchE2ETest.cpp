// Whole matches of bots through the simulator's runner: every client of the
// room in one process, over the loopback or a real dozivaduv-roomd, from the
// menu through the room to the maze and its play.
#include <gtest/gtest.h>

#include <algorithm>

#include "apps/sim/SimMatch.h"
#include "engine/App.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "tests/rooms/RoomdProcess.h"

namespace doz::sim {
namespace {

SimSettings Quick(int players) {
  SimSettings s;
  s.players = players;
  s.maxMinutes = 0.5;
  return s;
}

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

TEST(MatchE2E, FourPlayersOverTheLoopbackMeetBuildTheMazeAndPlayAgreeing) {
  std::vector<std::string> notes;
  MatchResult m = RunMatch(Quick(4), 11, [&](const std::string& n) { notes.push_back(n); });
  ExpectEveryoneAgreesAndPlays(m, 4);
  EXPECT_GT(m.matchSeconds, 25.0);
  EXPECT_GT(m.SpeedUp(), 1.0) << "a virtual clock runs ahead of the wall clock";
  // One seed, one match: the same seed walks the same ways.
  MatchResult again = RunMatch(Quick(4), 11);
  ASSERT_EQ(again.results.size(), m.results.size());
  for (size_t i = 0; i < m.results.size(); ++i) EXPECT_DOUBLE_EQ(again.results[i].walked, m.results[i].walked);
}

TEST(MatchE2E, SixPlayersWithChurnALateJoinerAHumanAndTheMasterLeaveTheRestAgree) {
  SimSettings s = Quick(6);
  s.churn = true;
  std::vector<std::string> notes;
  MatchResult m = RunMatch(s, 5, [&](const std::string& n) { notes.push_back(n); });
  auto noted = [&](const std::string& part) {
    return std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(part) != n.npos; });
  };
  EXPECT_TRUE(noted("joins the lobby late"));
  EXPECT_TRUE(noted("(a human) leaves"));
  EXPECT_TRUE(noted("(the master) leaves"));
  // Every bot's chance is 0, so the master plays the Dozivaduv, and it is gone.
  ExpectEveryoneAgreesAndPlays(m, 4, 0);
}

TEST(MatchE2E, TwoPlayersOverRealUdpAgainstRoomd) {
  rooms::test::RoomdProcess roomd;
  ASSERT_GT(roomd.port, 0) << "dozivaduv-roomd did not start";
  SimSettings s = Quick(2);
  s.server = "127.0.0.1:" + std::to_string(roomd.port);
  s.maxMinutes = 0.2;  // a real network paces the match at the wall clock
  MatchResult m = RunMatch(s, 3);
  ExpectEveryoneAgreesAndPlays(m, 2);
  EXPECT_EQ(roomd.Stop(), 0);
}

}  // namespace
}  // namespace doz::sim
