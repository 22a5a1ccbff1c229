// A real roomd under a steady load is stopped for 500 ms (as a busy machine
// or a page-fault storm would hold it) and must be back to full, on-time
// delivery within 2 s. The load is sized from what this machine holds.
//
// Every promise in time is judged net of what the machine withheld: the
// seconds the node's loop and the load's busiest thread waited for a core
// (the kernel's run-queue wait, as roomload reports it) are added to the time
// allowed, and the calls of those seconds to what may be lost, so that a
// moment of a busy CI machine is not taken for a fault of the node.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "tests/rooms/RoomdProcess.h"

namespace rooms {
namespace {

double Field(const std::string& json, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"" + name + "\": (-?[0-9.]+)"))) return -1e9;
  return std::stod(m[1].str());
}

struct Slot {
  long expected, delivered, late;
};

std::vector<Slot> Timeline(const std::string& json) {
  std::vector<Slot> slots;
  std::regex triple(R"(\[(\d+), (\d+), (\d+)\])");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), triple); it != std::sregex_iterator(); ++it)
    slots.push_back({std::stol((*it)[1]), std::stol((*it)[2]), std::stol((*it)[3])});
  return slots;
}

// Seconds the machine kept the node and the load from a core during the run.
double Withheld(const std::string& json) {
  return std::max(0.0, Field(json, "server_wait_s")) + std::max(0.0, Field(json, "load_wait_s"));
}

// Calls sent and never delivered, over the timeline.
long Lost(const std::vector<Slot>& slots) {
  long lost = 0;
  for (const Slot& s : slots) lost += s.expected - s.delivered;
  return lost;
}

std::string RunCommand(const std::string& command) {
  FILE* out = popen(command.c_str(), "r");
  if (!out) return {};
  std::string text;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, out)) text += buffer;
  if (pclose(out) != 0) text += "\n(exit code not 0)";
  return text;
}

TEST(RoomdStall, AServerStoppedForHalfASecondIsBackToFullDeliveryWithinTwoSeconds) {
  test::RoomdProcess server;
  ASSERT_NE(server.port, 0) << server.Log();
  // About a tenth of what one core relays, spread by the number of cores here, so
  // that a 2-core machine running other tests still has room to catch up.
  unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  int rooms = static_cast<int>(std::min(40u, 5 * cores));
  const double stallAt = 1.5, stallMs = 500, slotMs = 250;
  std::string json = RunCommand(std::string(DOZ_ROOMLOAD_PATH) + " --port " + std::to_string(server.port) +
                                " --rooms " + std::to_string(rooms) +
                                " --players 6 --rate 60 --bytes 16 --seconds 5 --threads 2 --json --slot-ms 250"
                                " --late-ms 100 --stall-at 1.5 --stall-ms 500 --server-pid " +
                                std::to_string(server.Pid()));
  ASSERT_GT(Field(json, "sent"), 0) << json;
  EXPECT_EQ(Field(json, "disconnected"), 0) << json;
  auto slots = Timeline(json);
  ASSERT_GE(slots.size(), 18u) << json;
  // Nothing is lost but what the node could not read while the machine held it from its core; every slot sent from
  // 2 s after the stall ended on (and the time withheld) is on time.
  const double withheld = Withheld(json);
  const double deliveriesPerSecond = Field(json, "expected") / Field(json, "seconds");
  EXPECT_LE(static_cast<double>(Lost(slots)), deliveriesPerSecond * withheld) << "withheld " << withheld << " s\n"
                                                                              << json;
  size_t recovered = static_cast<size_t>(std::ceil((stallAt * 1000 + stallMs + 2000 + withheld * 1000) / slotMs));
  for (size_t i = recovered; i + 1 < slots.size(); ++i)
    EXPECT_EQ(slots[i].late, 0) << "slot " << i << ", withheld " << withheld << " s\n" << json;
  // The stall itself was felt: calls sent during it were late.
  EXPECT_GT(slots[static_cast<size_t>(stallAt * 1000 / slotMs)].late, 0) << json;
  EXPECT_EQ(server.Stop(), 0);
}

// Offered more than it relays, a node keeps delivering at a plateau (no
// slot goes without deliveries, latency and memory stay bounded, nobody is
// dropped) and relays everything again on time once the load is light.
TEST(RoomdOverload, AnOverloadedNodeKeepsDeliveringWithBoundedLatencyAndMemoryAndRecovers) {
  test::RoomdProcess server({"--max-connections-per-address", "100000", "--max-rooms-per-address", "100000"});
  ASSERT_NE(server.port, 0) << server.Log();
  // About one and a half times what one core relays here, less on a smaller
  // machine, where the load and the node share the cores.
  unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  int rooms = static_cast<int>(std::min(300u, 30 * cores));
  const std::string load = std::string(DOZ_ROOMLOAD_PATH) + " --port " + std::to_string(server.port) +
                           " --players 6 --bytes 16 --threads 2 --json --slot-ms 500 --frame-ms 5 --server-pid " +
                           std::to_string(server.Pid());
  const long rssBefore = static_cast<long>(server.RssKb());
  std::string heavy = RunCommand(load + " --rooms " + std::to_string(rooms) + " --rate 170 --seconds 4");
  ASSERT_GT(Field(heavy, "sent"), 0) << heavy;
  EXPECT_EQ(Field(heavy, "disconnected"), 0) << heavy;
  EXPECT_LT(Field(heavy, "p99_ms"), 1000 + 1000 * Withheld(heavy)) << heavy;
  EXPECT_LT(Field(heavy, "server_rss_kb") - static_cast<double>(rssBefore), 96 * 1024) << heavy;
  auto slots = Timeline(heavy);
  ASSERT_GE(slots.size(), 7u) << heavy;
  for (size_t i = 0; i + 1 < slots.size(); ++i) EXPECT_GT(slots[i].delivered, 0) << "slot " << i << "\n" << heavy;
  // Light again: everything on time.
  std::string light = RunCommand(load + " --rooms 4 --rate 30 --seconds 2");
  EXPECT_LE(static_cast<double>(Lost(Timeline(light))),
            Field(light, "expected") / Field(light, "seconds") * Withheld(light))
      << light;
  EXPECT_LT(Field(light, "p99_ms"), 250 + 1000 * Withheld(light)) << light;
  EXPECT_EQ(server.Stop(), 0);
}

// Large calls to receivers that read once a 16 ms frame: what waits for each
// (in the node's queues and in ENet's) is bounded in bytes, so the node's
// memory stays near its idle figure and what it relays stays on time; after the
// clients leave, the node gives back what it used.
TEST(RoomdMemory, LargeCallsToSlowReadersKeepMemoryBoundedAndItReturnsToIdleAfterTheyLeave) {
  test::RoomdProcess server;
  ASSERT_NE(server.port, 0) << server.Log();
  usleep(300 * 1000);
  const long idleKb = static_cast<long>(server.RssKb());
  // 6 players at 17 calls/s of 60 KB each: 100 calls/s, 30 MB/s to the room (the fault: 300 MB in 30 s, held).
  std::string json = RunCommand(std::string(DOZ_ROOMLOAD_PATH) + " --port " + std::to_string(server.port) +
                                " --rooms 1 --players 6 --rate 17 --bytes 60000 --frame-ms 16 --seconds 6 --threads 2"
                                " --json --server-pid " +
                                std::to_string(server.Pid()));
  ASSERT_GT(Field(json, "sent"), 0) << json;
  EXPECT_EQ(Field(json, "disconnected"), 0) << json;
  EXPECT_LT(Field(json, "server_rss_kb") - static_cast<double>(idleKb), 24 * 1024) << json;
  // What is relayed is on time (before: p50 1 s); what a receiver cannot take is refused, not queued.
  EXPECT_LT(Field(json, "p99_ms"), 250 + 1000 * Withheld(json)) << json;
  EXPECT_GT(Field(json, "delivery_ratio"), 0.3) << json;
  // Back near idle once they left (the fault: held after every client left).
  long afterKb = 0;
  for (int i = 0; i < 60; ++i) {
    afterKb = static_cast<long>(server.RssKb());
    if (afterKb < idleKb + 4 * 1024) break;
    usleep(100 * 1000);
  }
  EXPECT_LT(afterKb, idleKb + 4 * 1024) << "idle " << idleKb << " KiB, peak " << server.PeakRssKb() << " KiB";
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace rooms
