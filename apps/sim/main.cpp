// dozivaduv-sim: whole matches without a window. Every client of a room in
// this process, each played by a bot, on a virtual clock; a progress line per
// match, a summary table, the balancing figures and an optional JSON report.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "apps/sim/SimMatch.h"
#include "apps/sim/SimReport.h"
#include "content/Content.h"
#include "engine/Logger.h"
#include "engine/Resources.h"

int main(int argc, char** argv) {
  CLI::App cli{"dozivaduv-sim: bot matches, headless, faster than real time"};
  doz::sim::SimSettings s;
  std::string report, logLevel = "off";
  bool verbose = false;
  cli.add_option("--players", s.players, "players in the room")->check(CLI::Range(2, 6))->capture_default_str();
  cli.add_flag("--humans-only", s.humansOnly, "the Dozivaduv's seat is left unplayed");
  cli.add_option("--seed", s.seed, "seed of the first match (match k plays seed + k)")->capture_default_str();
  cli.add_option("--matches", s.matches, "matches to play")->check(CLI::Range(1, 100000))->capture_default_str();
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
  cli.add_flag("--churn", s.churn, "clients leave and join at seeded moments (the master too)");
  cli.add_option("--report", report, "write a JSON report to this file");
  cli.add_option("--log-level", logLevel, "the clients' log: debug, info, warning, error or off")
      ->check(CLI::IsMember({"debug", "info", "warning", "error", "off"}))
      ->capture_default_str();
  cli.add_flag("-v,--verbose", verbose, "print what happens during each match");
  CLI11_PARSE(cli, argc, argv);
  s.networkSettle = settleMs / 1000;
  s.logLevel = doz::Logger::ParseLevel(logLevel, doz::LogLevel::Off);

  {
    // Every match would be played without characters (or not at all) on a refused configuration.
    doz::Logger log("dozivaduv-sim", false);
    doz::Resources resources(doz::Resources::DefaultRoot(), log);
    if (auto checked = doz::CheckConfiguration(resources); !checked) {
      std::fprintf(stderr, "dozivaduv-sim: configuration refused: %s\n", checked.Error().c_str());
      return 2;
    }
  }
  std::vector<doz::sim::MatchResult> results;
  bool disagreed = false;
  for (int k = 0; k < s.matches; ++k) {
    uint64_t seed = s.seed + static_cast<uint64_t>(k);
    auto note = [&](const std::string& line) {
      if (verbose) std::printf("  [seed %llu] %s\n", static_cast<unsigned long long>(seed), line.c_str());
    };
    results.push_back(doz::sim::RunMatch(s, seed, note));
    const auto& m = results.back();
    std::printf("%s\n", doz::sim::ProgressLine(m, k, s.matches).c_str());
    std::fflush(stdout);
    if (!m.agreed) {
      disagreed = true;
      std::fprintf(stderr, "dozivaduv-sim: clients disagree in the match of seed %llu: %s\n",
                   static_cast<unsigned long long>(seed), m.disagreement.c_str());
    }
  }
  std::printf("\n%s", doz::sim::SummaryTable(results).c_str());
  if (s.matches > 1) std::printf("\n%s", doz::sim::BalanceTable(doz::sim::BalanceOf(results)).c_str());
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
