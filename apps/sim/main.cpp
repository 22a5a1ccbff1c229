// dozivaduv-sim: whole matches without a window. Every client of a room in
// this process, each played by a bot, on a virtual clock; a progress line per
// match, a summary table, the balancing figures, the still bots and an
// optional JSON report.
//
// Each configuration (a player count and a bot skill) plays its matches in
// turn, and every seat keeps its Dozivaduv chance from one match to the next,
// as a player's profile does. With --parallel the configurations (and parts
// of them) play side by side, each part a chain of matches of its own.
#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "apps/sim/SimMatch.h"
#include "apps/sim/SimReport.h"
#include "bots/BotSkill.h"
#include "content/Content.h"
#include "engine/Logger.h"
#include "engine/Resources.h"

namespace {

// A chain of matches played in turn, the seats' chances carried along.
struct Chain {
  doz::sim::SimSettings settings;
  std::vector<size_t> slots;  // where its matches go in the results, in order
  std::vector<uint64_t> seeds;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"dozivaduv-sim: bot matches, headless, faster than real time"};
  doz::sim::SimSettings s;
  std::string report, logLevel = "off";
  std::vector<int> playerCounts{4};
  std::vector<std::string> skills{"normal"};
  bool verbose = false, balance = false;
  int parallel = 1;
  auto* playersOption = cli.add_option("--players", playerCounts, "players in the room (a list plays each: 3,4,5)")
                            ->check(CLI::Range(2, 6))
                            ->delimiter(',')
                            ->capture_default_str();
  cli.add_flag("--humans-only", s.humansOnly, "the Dozivaduv's seat is left unplayed");
  cli.add_option("--seed", s.seed, "seed of the first match (match k plays seed + k)")->capture_default_str();
  cli.add_option("--matches", s.matches, "matches to play (per player count and skill)")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  cli.add_option("--bot-skill", skills, "the bots' skill: easy, normal or hard (a list plays each)")
      ->delimiter(',')
      ->check(CLI::IsMember({"easy", "normal", "hard"}))
      ->capture_default_str();
  cli.add_flag("--balance", balance,
               "the balance figures per player count and skill (with 95 % intervals); without --players: 3 to 6");
  cli.add_option("--parallel", parallel, "matches played side by side, each on one thread (at most 16)")
      ->check(CLI::Range(1, 16))
      ->capture_default_str();
  cli.add_option("--server", s.server, "HOST:PORT of a dozivaduv-roomd (default: an embedded loopback service)");
  cli.add_option("--max-minutes", s.maxMinutes, "match time after which a match counts as unfinished")
      ->check(CLI::Range(0.05, 120.0))
      ->capture_default_str();
  cli.add_option("--threads", s.threads, "threads for the clients' frames (0: one per client, up to the cores)")
      ->check(CLI::Range(0, 64))
      ->capture_default_str();
  double settleMs = s.networkSettle * 1000;
  cli.add_option("--network-settle-ms", settleMs,
                 "with --server: wall milliseconds each frame of play leaves the datagrams to arrive (0: none)")
      ->check(CLI::Range(0.0, 50.0))
      ->capture_default_str();
  cli.add_option("--seat-chances", s.seatChances,
                 "the seats' Dozivaduv chances going into the first match (a chain's match replays with its own)")
      ->delimiter(',');
  cli.add_flag("--churn", s.churn, "clients join late and leave at seeded moments (the seed picks who)");
  cli.add_option("--report", report, "write a JSON report to this file");
  cli.add_option("--log-level", logLevel, "the clients' log: debug, info, warning, error or off")
      ->check(CLI::IsMember({"debug", "info", "warning", "error", "off"}))
      ->capture_default_str();
  cli.add_flag("-v,--verbose", verbose, "print what happens during each match");
  CLI11_PARSE(cli, argc, argv);
  s.networkSettle = settleMs / 1000;
  s.logLevel = doz::Logger::ParseLevel(logLevel, doz::LogLevel::Off);
  if (balance && playersOption->count() == 0) playerCounts = {3, 4, 5, 6};

  {
    // Every match would be played without characters (or not at all) on a refused configuration.
    doz::Logger log("dozivaduv-sim", false);
    doz::Resources resources(doz::Resources::DefaultRoot(), log);
    if (auto checked = doz::CheckConfiguration(resources); !checked) {
      std::fprintf(stderr, "dozivaduv-sim: configuration refused: %s\n", checked.Error().c_str());
      return 2;
    }
  }
  // The skills from the game's config: a level it refuses stops the run here.
  doz::Logger log("sim", true, doz::LogLevel::Error);
  doz::Resources resources(doz::Resources::DefaultRoot(), log);
  std::vector<doz::bots::BotSkill> levels;
  for (const std::string& name : skills) {
    doz::Result<doz::bots::BotSkill> skill = doz::bots::LoadBotSkill(resources, name);
    if (!skill) {
      std::fprintf(stderr, "dozivaduv-sim: %s\n", skill.Error().c_str());
      return 2;
    }
    levels.push_back(*skill);
  }

  // The chains: every configuration, cut into parts when more threads than configurations play.
  std::vector<Chain> chains;
  size_t total = 0;
  const size_t configurations = playerCounts.size() * levels.size();
  const int parts = std::clamp(parallel / static_cast<int>(configurations), 1, s.matches);
  for (const doz::bots::BotSkill& level : levels)
    for (int players : playerCounts) {
      size_t first = total;
      for (int part = 0; part < parts; ++part) {
        Chain chain;
        chain.settings = s;
        chain.settings.players = players;
        chain.settings.skill = level;
        if (parallel > 1) chain.settings.threads = 1;
        for (int k = part; k < s.matches; k += parts) {
          chain.slots.push_back(first + static_cast<size_t>(k));
          chain.seeds.push_back(s.seed + static_cast<uint64_t>(k));
        }
        chains.push_back(std::move(chain));
      }
      total += static_cast<size_t>(s.matches);
    }

  std::vector<doz::sim::MatchResult> results(total);
  std::mutex printing;
  std::atomic<size_t> nextChain{0};
  int done = 0;
  bool disagreed = false;
  auto play = [&] {
    for (size_t c = nextChain++; c < chains.size(); c = nextChain++) {
      Chain& chain = chains[c];
      size_t k = 0;
      auto note = [&](uint64_t seed, const std::string& line) {
        if (!verbose) return;
        std::lock_guard lock(printing);
        std::printf("  [seed %llu, %d players] %s\n", static_cast<unsigned long long>(seed), chain.settings.players,
                    line.c_str());
      };
      doz::sim::RunChain(chain.settings, chain.seeds, note, [&](const doz::sim::MatchResult& m) {
        std::lock_guard lock(printing);
        std::printf("%s\n", doz::sim::ProgressLine(m, done++, static_cast<int>(total)).c_str());
        std::fflush(stdout);
        if (!m.agreed) {
          disagreed = true;
          std::fprintf(stderr, "dozivaduv-sim: clients disagree in the match of seed %llu: %s\n",
                       static_cast<unsigned long long>(m.seed), m.disagreement.c_str());
        }
        results[chain.slots[k++]] = m;
      });
    }
  };
  std::vector<std::thread> workers;
  for (int t = 1; t < std::min<int>(parallel, static_cast<int>(chains.size())); ++t) workers.emplace_back(play);
  play();
  for (std::thread& w : workers) w.join();

  std::printf("\n%s", doz::sim::SummaryTable(results).c_str());
  if (total > 1 || balance) std::printf("\n%s", doz::sim::BalanceTable(doz::sim::BalanceOf(results)).c_str());
  std::printf("\n%s", doz::sim::StillReport(results).c_str());
  if (!report.empty()) {
    std::ofstream out(report);
    out << doz::sim::ToJson(results).dump(2) << "\n";
    if (!out) {
      std::fprintf(stderr, "dozivaduv-sim: cannot write the report to %s\n", report.c_str());
      return 1;
    }
  }
  return disagreed ? 3 : 0;
}
