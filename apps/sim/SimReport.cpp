/*
 * Turns finished match records into console text and a JSON report. Matches are grouped by a
 * configuration string, and each group is reduced to outcome rates and a median length. Those
 * figures go into a fixed-width table or the report's balance section. Nothing here keeps state or
 * changes its input, so calls can come in any order, except that BalanceTable needs the figures
 * BalanceOf made, while ToJson computes them itself.
 */
#include "apps/sim/SimReport.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace doz::sim {

// These strings are also the outcome values in the JSON report, so renaming one changes the
// report's format. Unfinished leaves the switch for the shared return, which also covers a value
// outside the enum.
const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::Escaped: return "escaped";
    case Outcome::Dozivaduv: return "dozivaduv";
    case Outcome::Left: return "left";
    case Outcome::Unfinished: break;
  }
  return "unfinished";
}

// Adds up each client's own rate instead of dividing one total by one time, since clients may be
// connected for different spans: 600 messages in 60 s and 100 in 10 s give 10 + 10 = 20.
double MatchResult::RoomMessagesPerSecond() const {
  // Each message a client sends is one the room handles; what comes back is the room's fan-out.
  double total = 0;
  // A client that was never connected for any match time adds nothing; dividing by its zero
  // seconds would spoil the whole sum.
  for (const ClientTraffic& t : traffic)
    if (t.seconds > 0) total += static_cast<double>(t.messagesOut) / t.seconds;
  return total;
}

// Takes the busiest client's rate, not the mean, so one heavily loaded client is not hidden by
// quiet ones. Without traffic it is 0.
double MatchResult::MaxBytesDownPerClient() const {
  double best = 0;
  for (const ClientTraffic& t : traffic) best = std::max(best, t.BytesDownPerSecond());
  return best;
}

namespace {
// Serves as both the grouping key and the printed label, so whatever is added to this text also
// splits the groups. The seed stays out, or every seed would form its own group. Example: "4
// players, humans only".
std::string ConfigurationOf(const MatchResult& m) {
  return fmt::format("{} players{}{}", m.players, m.humansOnly ? ", humans only" : "", m.churn ? ", churn" : "");
}

// The copy is taken on purpose, as sorting reorders it. With an even count the two middle values
// are averaged: 100, 200, 300, 400 give 250. An empty list gives 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Rounds to whole seconds before splitting, so 59.6 prints as 1:00 and not 0:60. Minutes do not
// roll over into hours: 3700 s is 61:40. The rounding holds for lengths of zero or more.
std::string Clock(double seconds) {
  int s = static_cast<int>(seconds + 0.5);
  return fmt::format("{}:{:02}", s / 60, s % 60);
}
}  // namespace

std::vector<Balance> BalanceOf(const std::vector<MatchResult>& matches) {
  std::vector<Balance> out;
  std::map<std::string, std::vector<const MatchResult*>> groups;
  // The map sorts by text, so this list remembers the order in which configurations first
  // appeared, and the result follows it.
  std::vector<std::string> order;
  for (const MatchResult& m : matches) {
    std::string c = ConfigurationOf(m);
    // Must run before the next line, because groups[c] creates the entry and the configuration
    // would then never be added to order.
    if (!groups.count(c)) order.push_back(c);
    groups[c].push_back(&m);
  }
  for (const std::string& c : order) {
    const auto& g = groups[c];
    Balance b;
    b.configuration = c;
    b.matches = static_cast<int>(g.size());
    std::vector<double> lengths;
    int escaped = 0, won = 0, unfinished = 0;
    for (const MatchResult* m : g) {
      escaped += m->outcome == Outcome::Escaped;
      won += m->outcome == Outcome::Dozivaduv;
      unfinished += m->outcome == Outcome::Unfinished;
      // An unfinished match was cut off by the time limit, so its length would pull the median
      // towards that limit. If no match finished, the median is 0.
      if (m->outcome != Outcome::Unfinished) lengths.push_back(m->matchSeconds);
    }
    // A group exists only once a match is in it, so the divisor is at least 1. Outcome::Left has
    // no rate of its own, so the three may add up to less than 1: 5 escaped, 3 won, 1 unfinished
    // and 1 left of 10 give 0.9.
    b.escapeRate = static_cast<double>(escaped) / b.matches;
    b.dozivaduvWinRate = static_cast<double>(won) / b.matches;
    b.unfinishedRate = static_cast<double>(unfinished) / b.matches;
    b.medianMatchSeconds = Median(lengths);
    out.push_back(b);
  }
  return out;
}

// The index counts from 0 and is printed from 1. The disagreement text is appended only when the
// clients did not agree.
std::string ProgressLine(const MatchResult& m, int index, int count) {
  return fmt::format(
      "match {}/{} seed {}: {} after {} of match time ({}), {} escaped, {} killed, {} parts set, "
      "{:.1f}x real time, {:.0f} s wall{}",
      index + 1, count, m.seed, OutcomeName(m.outcome), Clock(m.matchSeconds), m.reached.empty() ? "-" : m.reached,
      m.escapes, m.kills, m.partsSet, m.SpeedUp(), m.wallSeconds, m.agreed ? "" : " DISAGREEMENT: " + m.disagreement);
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
    // A match without traffic entries would otherwise divide by zero; with n = 1 its averages
    // print as 0.
    size_t n = std::max<size_t>(1, m.traffic.size());
    out += fmt::format("{:>6} {:>12} {:>8} {:>7} {:>5} {:>5} {:>7} {:>9.1f} {:>10.2f} {:>7.1f}x\n", m.seed,
                       OutcomeName(m.outcome), Clock(m.matchSeconds), m.escapes, m.kills, m.partsSet, m.zombiesKilled,
                       msgs / n, down / n / 1024.0, m.SpeedUp());
  }
  return out;
}

// Each percentage is one narrower than its heading because the "%" sign fills the last column;
// change both together. Rates are fractions, so 0.9 prints as 90%.
std::string BalanceTable(const std::vector<Balance>& figures) {
  std::string out = fmt::format("{:<28} {:>7} {:>8} {:>9} {:>10} {:>8}\n", "configuration", "matches", "escape",
                                "dozivaduv", "unfinished", "median");
  for (const Balance& b : figures)
    out +=
        fmt::format("{:<28} {:>7} {:>7.0f}% {:>8.0f}% {:>9.0f}% {:>8}\n", b.configuration, b.matches,
                    b.escapeRate * 100, b.dozivaduvWinRate * 100, b.unfinishedRate * 100, Clock(b.medianMatchSeconds));
  return out;
}

nlohmann::json ToJson(const std::vector<MatchResult>& matches) {
  nlohmann::json report;
  // Set as an array up front, so that a run without matches writes [] rather than null.
  report["matches"] = nlohmann::json::array();
  for (const MatchResult& m : matches) {
    nlohmann::json j;
    j["seed"] = m.seed;
    j["players"] = m.players;
    j["humansOnly"] = m.humansOnly;
    j["churn"] = m.churn;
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
    // The key is absent when the clients agreed, so a reader of the report has to look at "agreed"
    // first.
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
                              {"backInMenu", p.backInMenu}});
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
  for (const Balance& b : BalanceOf(matches))
    report["balance"].push_back({{"configuration", b.configuration},
                                 {"matches", b.matches},
                                 {"escapeRate", b.escapeRate},
                                 {"dozivaduvWinRate", b.dozivaduvWinRate},
                                 {"unfinishedRate", b.unfinishedRate},
                                 {"medianMatchSeconds", b.medianMatchSeconds}});
  return report;
}

}  // namespace doz::sim
