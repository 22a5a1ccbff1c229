// roomd's Prometheus endpoint: after a small load its counters tell what the
// load did, and a refused flood shows up under its cause.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/rooms/RoomdProcess.h"

namespace rooms {
namespace {

uint16_t FreeTcpPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    if (fd >= 0) close(fd);
    return 0;
  }
  close(fd);
  return ntohs(a.sin_port);
}

double Sample(const std::string& text, const std::string& series) {
  std::smatch m;
  std::string escaped = std::regex_replace(series, std::regex(R"([{}"+.])"), R"(\$&)");
  if (!std::regex_search(text, m, std::regex("(^|\n)" + escaped + " ([0-9.e+-]+)"))) return -1;
  return std::stod(m[2].str());
}

TEST(RoomdMetrics, TheEndpointCountsWhatALoadDidAndDropsByCause) {
  uint16_t port = FreeTcpPort();
  ASSERT_NE(port, 0);
  test::RoomdProcess server({"--metrics", "127.0.0.1:" + std::to_string(port)});
  ASSERT_NE(server.port, 0) << server.Log();
  // 2 rooms of 2 at 2500 calls/s: well over the per-client rate (300/s after a burst of 1200), so most calls are
  // dropped for it, also on a loaded machine where the load sends at half its rate.
  std::string command = std::string(DOZ_ROOMLOAD_PATH) + " --port " + std::to_string(server.port) +
                        " --rooms 2 --players 2 --rate 2500 --seconds 2 --threads 1 --json";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string json;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, out)) json += buffer;
  ASSERT_EQ(pclose(out), 0) << json;
  usleep(600 * 1000);  // the snapshot is refreshed four times a second

  httplib::Client http("127.0.0.1", port);
  auto response = http.Get("/metrics");
  ASSERT_TRUE(response) << server.Log();
  EXPECT_EQ(response->status, 200);
  const std::string& text = response->body;
  EXPECT_NE(response->get_header_value("Content-Type").find("text/plain"), std::string::npos);
  double in = Sample(text, "dozivaduv_messages_in_total");
  double outMessages = Sample(text, "dozivaduv_messages_out_total");
  double rate = Sample(text, "dozivaduv_dropped_total{cause=\"rate\"}");
  EXPECT_GT(in, 1000) << text;
  EXPECT_GT(rate, 500) << text;
  // Each relayed call reached the one other player of its room; a dropped one reached nobody.
  EXPECT_GT(outMessages, 0) << text;
  EXPECT_LT(outMessages, in - rate + 50) << text;
  EXPECT_GT(Sample(text, "dozivaduv_bytes_out_total"), outMessages * 10) << text;
  EXPECT_EQ(Sample(text, "dozivaduv_dropped_total{cause=\"malformed\"}"), 0) << text;
  // Every message handed to a client is timed; the few still waiting for a
  // client when the load left never are.
  double timed = Sample(text, "dozivaduv_relay_latency_seconds_count");
  EXPECT_LE(timed, outMessages) << text;
  EXPECT_GE(timed, outMessages - 20) << text;
  EXPECT_EQ(Sample(text, "dozivaduv_relay_latency_seconds_bucket{le=\"+Inf\"}"), timed) << text;
  EXPECT_EQ(Sample(text, "dozivaduv_rooms"), 0) << text;  // the load has left
  EXPECT_EQ(http.Get("/nothing")->status, 404);
  EXPECT_EQ(server.Stop(), 0);
}

TEST(RoomdMetrics, AnAddressThatIsNotHostAndPortStopsTheServerWithALine) {
  test::RoomdProcess server({"--metrics", "nowhere"});
  EXPECT_EQ(server.port, 0);
  EXPECT_NE(server.Stop(), 0);
  EXPECT_NE(server.Log().find("is not HOST:PORT"), std::string::npos) << server.Log();
}

}  // namespace
}  // namespace rooms
