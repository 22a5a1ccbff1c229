// A real roomd under a steady load is stopped for 500 ms (as a busy machine
// or a page-fault storm would hold it) and must be back to full, on-time
// delivery within 2 s. The load is sized from what this machine holds.
#include <gtest/gtest.h>

#include <algorithm>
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
  // Nothing is lost at all; every slot sent from 2 s after the stall ended on is on time.
  size_t recovered = static_cast<size_t>((stallAt * 1000 + stallMs + 2000) / slotMs);
  for (size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ(slots[i].delivered, slots[i].expected) << "slot " << i << "\n" << json;
    if (i >= recovered && i + 1 < slots.size()) {
      EXPECT_EQ(slots[i].late, 0) << "slot " << i << "\n" << json;
    }
  }
  // The stall itself was felt: calls sent during it were late.
  EXPECT_GT(slots[static_cast<size_t>(stallAt * 1000 / slotMs)].late, 0) << json;
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace rooms
