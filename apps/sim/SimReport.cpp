/*
 * Turns the results of finished matches into figures and text: one line for a match, tables over
 * many, a listing of bots that stood still, and a JSON report. BalanceOf is the centre of it,
 * since it groups matches by configuration and counts outcomes and seats, and ShareOf turns each
 * count into a rate with its interval. BalanceTable prints figures the caller already has, while
 * ToJson calls BalanceOf itself on the matches it gets. The functions keep no state between calls
 * and return what they build, so printing or saving is the caller's part.
 */
#include "apps/sim/SimReport.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace doz::sim {

// These words go into the progress line, the summary table and the JSON, so changing one changes
// all three. The switch has no default label, which lets a compiler warn when an enumerator is
// added without a name; a value without a case of its own comes out as "unfinished".
const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::Escaped: return "escaped";
    case Outcome::Dozivaduv: return "dozivaduv";
    case Outcome::Left: return "left";
    case Outcome::Unfinished: break;
  }
  return "unfinished";
}

double MatchResult::RoomMessagesPerSecond() const {
  // Each message a client sends is one the room handles; what comes back is the room's fan-out.
  double total = 0;
  // Rates are summed client by client, because clients may have been connected for different
  // times. 600 messages in 60 s and 300 in 30 s give 10 + 10 = 20 a second, where pooling them
  // (900 over 90 s) would give 10. A client with no connected time is skipped, which avoids
  // dividing by zero.
  for (const ClientTraffic& t : traffic)
    if (t.seconds > 0) total += static_cast<double>(t.messagesOut) / t.seconds;
  return total;
}

// Gives 0 when no bot stood still, so callers can take a maximum over matches without a special
// case.
double MatchResult::LongestStill() const {
  double longest = 0;
  for (const StillBot& b : stills) longest = std::max(longest, b.seconds);
  return longest;
}

// `count` has to lie in 0..of: outside it p * (1 - p) turns negative and the square root can
// become NaN. With nothing to count from (`of` of 0 or less) it returns before the division,
// leaving rate, low and high as Share initialises them.
Share ShareOf(int count, int of) {
  Share s;
  s.count = count;
  s.of = of;
  if (of <= 0) return s;
  // Wilson's score interval: sound at small counts and near 0 or 1.
  const double z = 1.959964, n = of, p = static_cast<double>(count) / of;
  // The centre is pulled from p towards one half, more strongly the smaller n is. For 0 of 10,
  // centre and half both come to about 0.139, so the interval runs from 0 to about 0.28 instead of
  // shrinking to a point at 0.
  double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
  double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
  s.rate = p;
  // The interval stays within 0..1 on paper; the clamps catch rounding that would push a bound
  // just past either end.
  s.low = std::max(0.0, centre - half);
  s.high = std::min(1.0, centre + half);
  return s;
}

// The busiest single client's rate, unlike RoomMessagesPerSecond, which adds the clients up. It is
// 0 without traffic.
double MatchResult::MaxBytesDownPerClient() const {
  double best = 0;
  for (const ClientTraffic& t : traffic) best = std::max(best, t.BytesDownPerSecond());
  return best;
}

namespace {
// Both the grouping key in BalanceOf and the label in the table. Only player count, skill,
// humans-only and churn tell groups apart: matches that differ in anything else, such as the
// seats' starting chances, are counted together.
std::string ConfigurationOf(const MatchResult& m) {
  return fmt::format("{} players, {}{}{}", m.players, m.skill, m.humansOnly ? ", humans only" : "",
                     m.churn ? ", churn" : "");
}

// Takes its own copy because sorting reorders it. An even count averages the two middle values: 3,
// 5, 9, 11 gives 7.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Rounds to whole seconds before splitting, so 59.6 becomes 1:00 and never 0:60. Minutes aren't
// carried into hours: 3700 s reads 61:40.
std::string Clock(double seconds) {
  int s = static_cast<int>(seconds + 0.5);
  return fmt::format("{}:{:02}", s / 60, s % 60);
}
}  // namespace

std::vector<Balance> BalanceOf(const std::vector<MatchResult>& matches) {
  std::vector<Balance> out;
  std::map<std::string, std::vector<const MatchResult*>> groups;
  // The map sorts its keys, so this list keeps the order in which configurations first appear, and
  // the output follows it. The groups hold pointers into `matches`, which must stay unchanged
  // while they are in use.
  std::vector<std::string> order;
  for (const MatchResult& m : matches) {
    std::string c = ConfigurationOf(m);
    if (!groups.count(c)) order.push_back(c);
    groups[c].push_back(&m);
  }
  for (const std::string& c : order) {
    const auto& g = groups[c];
    Balance b;
    b.configuration = c;
    b.players = g.front()->players;
    b.skill = g.front()->skill;
    b.matches = static_cast<int>(g.size());
    std::vector<double> lengths;
    int escaped = 0, won = 0, unfinished = 0, left = 0;
    int humanSeats = 0, humanWins = 0, monsterSeats = 0, monsterWins = 0;
    // The player count is part of the key, so the first match's count holds for the whole group.
    b.dozivaduvBySeat.assign(static_cast<size_t>(b.players), 0);
    for (const MatchResult* m : g) {
      escaped += m->outcome == Outcome::Escaped;
      won += m->outcome == Outcome::Dozivaduv;
      unfinished += m->outcome == Outcome::Unfinished;
      left += m->outcome == Outcome::Left;
      // An unfinished match was stopped before its end, so its length would distort the median. If
      // the whole group is unfinished the median is 0.
      if (m->outcome != Outcome::Unfinished) lengths.push_back(m->matchSeconds);
      for (size_t i = 0; i < m->results.size(); ++i) {
        // The position in `results` is taken as the seat number for dozivaduvBySeat.
        const PlayerResult& p = m->results[i];
        if (p.role == "human") {
          ++humanSeats;
          humanWins += p.escaped;
        } else if (p.role == "dozivaduv") {
          ++monsterSeats;
          // A human's win is that player's own escape, but the Dozivaduv's win is read from the
          // match outcome. One match can therefore add several human wins, and some humans may
          // escape in a match that ends otherwise.
          monsterWins += m->outcome == Outcome::Dozivaduv;
          // The bound check keeps results beyond the configured seats from writing past the end;
          // they still count in the seat totals.
          if (i < b.dozivaduvBySeat.size()) ++b.dozivaduvBySeat[i];
        }
      }
      b.stillBots += static_cast<int>(m->stills.size());
      b.longestStill = std::max(b.longestStill, m->LongestStill());
    }
    b.escape = ShareOf(escaped, b.matches);
    b.dozivaduv = ShareOf(won, b.matches);
    b.unfinished = ShareOf(unfinished, b.matches);
    b.left = ShareOf(left, b.matches);
    b.escapeRate = b.escape.rate;
    b.dozivaduvWinRate = b.dozivaduv.rate;
    b.unfinishedRate = b.unfinished.rate;
    b.humanSeatWins = ShareOf(humanWins, humanSeats);
    b.dozivaduvSeatWins = ShareOf(monsterWins, monsterSeats);
    b.medianMatchSeconds = Median(lengths);
    out.push_back(b);
  }
  return out;
}

// `index` counts from 0 and is printed from 1. The optional pieces are empty strings when they
// don't apply, so a plain match stays short.
std::string ProgressLine(const MatchResult& m, int index, int count) {
  // A match worth a look again (unfinished, still bots, a disagreement) says how to replay it alone.
  std::string replay;
  if (m.outcome == Outcome::Unfinished || !m.stills.empty() || !m.agreed) {
    replay = fmt::format(" [replay: --players {}{}{} --bot-skill {} --seed {}", m.players, m.churn ? " --churn" : "",
                         m.humansOnly ? " --humans-only" : "", m.skill, m.seed);
    // The starting chances are an input of the match just as the seed is, and seats without one
    // start at 0, so a replay has to pass them on. Chances 0, 5, 10 become "--seat-chances
    // 0,5,10".
    if (!m.seatChancesIn.empty()) replay += fmt::format(" --seat-chances {}", fmt::join(m.seatChancesIn, ","));
    replay += "]";
  }
  return fmt::format(
      "match {}/{} seed {}: {} after {} of match time ({}), {} escaped, {} killed, {} parts set, "
      "{:.1f}x real time, {:.0f} s wall{}{}{}",
      index + 1, count, m.seed, OutcomeName(m.outcome), Clock(m.matchSeconds), m.reached.empty() ? "-" : m.reached,
      m.escapes, m.kills, m.partsSet, m.SpeedUp(), m.wallSeconds,
      m.drops ? fmt::format(", {} dropped and {} back (median {:.2f} s from the line back)", m.drops, m.rejoins,
                            m.medianRejoinSeconds)
              : "",
      m.stills.empty() ? "" : fmt::format(", {} still bot(s), longest {:.0f} s", m.stills.size(), m.LongestStill()),
      m.agreed ? "" : " DISAGREEMENT: " + m.disagreement, replay);
}

std::string SummaryTable(const std::vector<MatchResult>& matches) {
  std::string out = fmt::format("{:>6} {:>12} {:>8} {:>7} {:>5} {:>5} {:>7} {:>9} {:>10} {:>8}\n", "seed", "outcome",
                                "length", "escapes", "kills", "parts", "zombies", "msg/s/cl", "KB/s down", "speed");
  for (const MatchResult& m : matches) {
    double msgs = 0, down = 0;
    for (const ClientTraffic& t : m.traffic) {
      msgs += t.MessagesPerSecond();
      down += t.BytesDownPerSecond();
    }
    // Message and download rates are shown as a mean per client; at least 1 here avoids 0/0 when
    // no traffic was recorded. Four clients at 2048 bytes a second sum to 8192, which prints as
    // 2.00 KB/s.
    size_t n = std::max<size_t>(1, m.traffic.size());
    // The column widths repeat those of the heading and must change with them; the speed takes 7
    // places plus the "x" to fill the heading's 8.
    out += fmt::format("{:>6} {:>12} {:>8} {:>7} {:>5} {:>5} {:>7} {:>9.1f} {:>10.2f} {:>7.1f}x\n", m.seed,
                       OutcomeName(m.outcome), Clock(m.matchSeconds), m.escapes, m.kills, m.partsSet, m.zombiesKilled,
                       msgs / n, down / n / 1024.0, m.SpeedUp());
  }
  return out;
}

namespace {
// Share holds fractions, so they are scaled here: 3 of 10 reads "30% (11–60)". The longest form,
// "100% (100–100)", has 14 characters and fits the 15-wide columns of BalanceTable.
std::string Percent(const Share& s) {
  return fmt::format("{:.0f}% ({:.0f}–{:.0f})", s.rate * 100, s.low * 100, s.high * 100);
}
}  // namespace

std::string BalanceTable(const std::vector<Balance>& figures) {
  std::string out = fmt::format("{:<30} {:>7} {:>15} {:>15} {:>15} {:>7} {:>15} {:>15} {:>6}  {}\n", "configuration",
                                "matches", "escape", "dozivaduv", "unfinished", "median", "human seat wins",
                                "monster seat", "still", "dozivaduv by seat");
  for (const Balance& b : figures) {
    // Counts in seat order with spaces between, such as "2 0 1 1". The column comes last and
    // unpadded because its length depends on the number of players.
    std::string seats;
    for (size_t i = 0; i < b.dozivaduvBySeat.size(); ++i)
      seats += fmt::format("{}{}", i ? " " : "", b.dozivaduvBySeat[i]);
    out += fmt::format("{:<30} {:>7} {:>15} {:>15} {:>15} {:>7} {:>15} {:>15} {:>6}  {}\n", b.configuration, b.matches,
                       Percent(b.escape), Percent(b.dozivaduv), Percent(b.unfinished), Clock(b.medianMatchSeconds),
                       Percent(b.humanSeatWins), Percent(b.dozivaduvSeatWins), b.stillBots, seats);
  }
  out += "(95 % intervals in brackets; a seat's win: a human's escape, the Dozivaduv's victory)\n";
  return out;
}

std::string StillReport(const std::vector<MatchResult>& matches) {
  std::string out;
  // Counts spells, not bots: a bot listed twice in a match adds two. Without any, the report is
  // just the closing line with zeros.
  int spells = 0;
  double longest = 0;
  for (const MatchResult& m : matches)
    for (const StillBot& b : m.stills) {
      ++spells;
      longest = std::max(longest, b.seconds);
      out += fmt::format("seed {}: {} (player {}, {}) still for {:.0f} s from {} at ({:.1f}, {:.1f}), goal \"{}\"\n",
                         m.seed, b.nickname, b.playerId, b.role.empty() ? "-" : b.role, b.seconds, Clock(b.since), b.x,
                         b.z, b.goal);
    }
  out += fmt::format("{} still bot spell(s) of 30 s or more over {} match(es), the longest {:.0f} s\n", spells,
                     matches.size(), longest);
  return out;
}

nlohmann::json ToJson(const std::vector<MatchResult>& matches) {
  nlohmann::json report;
  // Set as an array explicitly, since an untouched JSON value would be written as null rather than
  // [] when there is nothing to list. The other lists below do the same.
  report["matches"] = nlohmann::json::array();
  for (const MatchResult& m : matches) {
    nlohmann::json j;
    j["seed"] = m.seed;
    j["players"] = m.players;
    j["humansOnly"] = m.humansOnly;
    j["churn"] = m.churn;
    // The churn figures are present only for churn matches, and "disagreement" only when `agreed`
    // is false, so a reader of the report must allow for missing keys.
    if (m.churn) {
      j["drops"] = m.drops;
      j["rejoins"] = m.rejoins;
      j["medianRejoinSeconds"] = m.medianRejoinSeconds;
    }
    j["skill"] = m.skill;
    j["outcome"] = OutcomeName(m.outcome);
    j["reached"] = m.reached;
    j["duration"] = m.matchSeconds;
    j["wallSeconds"] = m.wallSeconds;
    j["playWallSeconds"] = m.playWallSeconds;
    j["speedUp"] = m.SpeedUp();
    j["frames"] = m.frames;
    j["escapes"] = m.escapes;
    j["kills"] = m.kills;
    j["partsSet"] = m.partsSet;
    j["zombiesKilled"] = m.zombiesKilled;
    j["boardsShown"] = m.boardsShown;
    j["boardLines"] = m.boardLines;
    j["agreed"] = m.agreed;
    if (!m.agreed) j["disagreement"] = m.disagreement;
    j["results"] = nlohmann::json::array();
    for (const PlayerResult& p : m.results)
      j["results"].push_back({{"playerId", p.playerId},
                              {"nickname", p.nickname},
                              {"role", p.role},
                              {"score", p.score},
                              {"escaped", p.escaped},
                              {"kills", p.kills},
                              {"zombieKills", p.zombieKills},
                              {"partsSet", p.partsSet},
                              {"stayed", p.stayed},
                              {"walked", p.walked},
                              {"rewarded", p.rewarded},
                              {"rewardDue", p.rewardDue},
                              {"rewardPaid", p.rewardPaid},
                              {"backInMenu", p.backInMenu},
                              {"doubled", p.doubled},
                              {"chanceBefore", p.chanceBefore},
                              {"chanceAfter", p.chanceAfter},
                              {"leftAt", p.leftAt},
                              {"leftAs", p.leftAs}});
    j["stills"] = nlohmann::json::array();
    for (const StillBot& b : m.stills)
      j["stills"].push_back({{"nickname", b.nickname},
                             {"playerId", b.playerId},
                             {"role", b.role},
                             {"goal", b.goal},
                             {"x", b.x},
                             {"z", b.z},
                             {"since", b.since},
                             {"seconds", b.seconds}});
    nlohmann::json traffic;
    traffic["roomMessagesPerSecond"] = m.RoomMessagesPerSecond();
    traffic["maxBytesDownPerClientPerSecond"] = m.MaxBytesDownPerClient();
    traffic["clients"] = nlohmann::json::array();
    for (const ClientTraffic& t : m.traffic)
      traffic["clients"].push_back({{"client", t.client},
                                    {"seconds", t.seconds},
                                    {"messagesIn", t.messagesIn},
                                    {"bytesIn", t.bytesIn},
                                    {"messagesOut", t.messagesOut},
                                    {"bytesOut", t.bytesOut}});
    j["traffic"] = traffic;
    report["matches"].push_back(j);
  }
  report["balance"] = nlohmann::json::array();
  // Rates and bounds stay fractions from 0 to 1 here, unlike the percentages of the table. The
  // count and its base go along, so a reader can pool several reports.
  auto share = [](const Share& s) {
    return nlohmann::json{{"count", s.count}, {"of", s.of}, {"rate", s.rate}, {"low", s.low}, {"high", s.high}};
  };
  // The flat rates repeat the `rate` inside the matching share objects, because BalanceOf copies
  // them from there.
  for (const Balance& b : BalanceOf(matches))
    report["balance"].push_back({{"configuration", b.configuration},
                                 {"players", b.players},
                                 {"skill", b.skill},
                                 {"matches", b.matches},
                                 {"escapeRate", b.escapeRate},
                                 {"dozivaduvWinRate", b.dozivaduvWinRate},
                                 {"unfinishedRate", b.unfinishedRate},
                                 {"escape", share(b.escape)},
                                 {"dozivaduv", share(b.dozivaduv)},
                                 {"unfinished", share(b.unfinished)},
                                 {"left", share(b.left)},
                                 {"humanSeatWins", share(b.humanSeatWins)},
                                 {"dozivaduvSeatWins", share(b.dozivaduvSeatWins)},
                                 {"dozivaduvBySeat", b.dozivaduvBySeat},
                                 {"stillBots", b.stillBots},
                                 {"longestStill", b.longestStill},
                                 {"medianMatchSeconds", b.medianMatchSeconds}});
  return report;
}

}  // namespace doz::sim
