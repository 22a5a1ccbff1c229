// dozivaduv-roomload against a real roomd: every call it sends is counted as
// delivered and its JSON carries the figures it promises.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/rooms/RoomdProcess.h"

namespace rooms {
namespace {

double Field(const std::string& json, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"" + name + "\": (-?[0-9.]+)"))) return -1e9;
  return std::stod(m[1].str());
}

TEST(Roomload, ASmallLoadIsDeliveredWholeAndReportedAsJson) {
  test::RoomdProcess server;
  ASSERT_NE(server.port, 0) << server.Log();
  std::string command = std::string(DOZ_ROOMLOAD_PATH) + " --port " + std::to_string(server.port) +
                        " --rooms 3 --players 3 --rate 20 --bytes 32 --seconds 1 --threads 2 --json --server-pid " +
                        std::to_string(server.Pid());
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string json;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, out)) json += buffer;
  ASSERT_EQ(pclose(out), 0) << json;
  EXPECT_EQ(Field(json, "clients"), 9);
  EXPECT_GT(Field(json, "sent"), 100);  // 9 clients x 20 calls/s x about 1 s
  EXPECT_EQ(Field(json, "delivered"), Field(json, "expected")) << json;
  EXPECT_EQ(Field(json, "delivery_ratio"), 1.0);
  EXPECT_GT(Field(json, "deliveries_per_s"), 0);
  EXPECT_GT(Field(json, "p99_ms"), 0);
  EXPECT_GE(Field(json, "p99_ms"), Field(json, "p50_ms"));
  EXPECT_GE(Field(json, "server_cpu"), 0);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace rooms
