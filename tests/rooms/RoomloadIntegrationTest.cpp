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
  // Against the offered load too: 9 clients x 20 calls/s x the measured time, all sent.
  EXPECT_NEAR(Field(json, "offered"), 9 * 20 * Field(json, "seconds"), 1);
  EXPECT_GE(Field(json, "sent_ratio"), 0.98) << json;
  EXPECT_NE(json.find("\"kept_up\": true"), std::string::npos) << json;
  EXPECT_NEAR(Field(json, "offered_ratio"), Field(json, "delivered") / (Field(json, "offered") * 2), 0.03) << json;
  EXPECT_GE(Field(json, "server_wait_s"), 0) << json;
  EXPECT_GT(Field(json, "deliveries_per_s"), 0);
  EXPECT_GT(Field(json, "p99_ms"), 0);
  EXPECT_GE(Field(json, "p99_ms"), Field(json, "p50_ms"));
  EXPECT_GE(Field(json, "server_cpu"), 0);
  EXPECT_EQ(server.Stop(), 0);
}

// A node at its bound of connections says so, and the load tool passes on what it said.
TEST(Roomload, ANodeAtItsBoundOfConnectionsRefusesTheNextWithItsCause) {
  test::RoomdProcess server({"--max-peers", "4"});
  ASSERT_NE(server.port, 0) << server.Log();
  std::string command = std::string(DOZ_ROOMLOAD_PATH) + " --port " + std::to_string(server.port) +
                        " --rooms 2 --players 3 --rate 5 --seconds 1 --threads 1 2>&1";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, out)) text += buffer;
  EXPECT_NE(pclose(out), 0) << text;
  EXPECT_NE(text.find("2 client(s) refused by the server"), std::string::npos) << text;
  EXPECT_NE(text.find("Server full: this node holds its bound of 4 connections"), std::string::npos) << text;
  EXPECT_EQ(text.find("per-address"), std::string::npos) << text;
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_NE(server.Log().find("holds at most 4 connections"), std::string::npos) << server.Log();
  EXPECT_NE(server.Log().find("refused 1 connection(s): the node holds its bound of 4 connections"), std::string::npos)
      << server.Log();
}

}  // namespace
}  // namespace rooms
