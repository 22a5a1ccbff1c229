// roomd's Prometheus endpoint: after a small load its counters tell what the
// load did, and a refused flood shows up under its cause; clients that send
// half a request, or too much of one, hold nothing up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/rooms/RoomdProcess.h"

namespace rooms {
namespace {

using test::FreeTcpPort;
using test::Sample;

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

// A TCP connection to the endpoint that has sent `text` and nothing more.
int SendPart(uint16_t port, const std::string& text) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  (void)!write(fd, text.data(), text.size());
  return fd;
}

// True when the node closed the connection (what it sent first, if anything, in `answer`).
bool ClosedByNode(int fd, double seconds, std::string* answer = nullptr) {
  pollfd p{fd, POLLIN, 0};
  char buffer[4096];
  while (poll(&p, 1, static_cast<int>(seconds * 1000)) > 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return true;
    if (answer) answer->append(buffer, static_cast<size_t>(n));
  }
  return false;
}

TEST(RoomdMetrics, HalfSentAndOversizedRequestsHoldTheEndpointUpForNoOne) {
  uint16_t port = FreeTcpPort();
  ASSERT_NE(port, 0);
  test::RoomdProcess server({"--metrics", "127.0.0.1:" + std::to_string(port)});
  ASSERT_NE(server.port, 0) << server.Log();
  // More half-sent requests than the endpoint holds connections.
  std::vector<int> half;
  for (int i = 0; i < 24; ++i) half.push_back(SendPart(port, "GET /metr"));
  for (int fd : half) ASSERT_GE(fd, 0);
  usleep(100 * 1000);
  // A scraper still gets its answer while they wait (the read timeout is far over the endpoint's own 2 s).
  httplib::Client http("127.0.0.1", port);
  http.set_read_timeout(10, 0);
  auto response = http.Get("/metrics");
  ASSERT_TRUE(response) << server.Log();
  EXPECT_EQ(response->status, 200);
  EXPECT_NE(response->body.find("dozivaduv_connections "), std::string::npos);
  // And each half-sent request is closed: the oldest to make room, the rest at their deadline.
  for (int fd : half) {
    EXPECT_TRUE(ClosedByNode(fd, 10));
    close(fd);
  }
  // A head over the bound is answered 431 and closed; another method 405.
  std::string answer;
  int big = SendPart(port, "GET /metrics HTTP/1.1\r\nX-Filler: " + std::string(16 * 1024, 'x'));
  ASSERT_GE(big, 0);
  EXPECT_TRUE(ClosedByNode(big, 10, &answer));
  close(big);
  EXPECT_EQ(answer.rfind("HTTP/1.1 431", 0), 0u) << answer;
  EXPECT_EQ(http.Post("/metrics", "x", "text/plain")->status, 405);
  EXPECT_EQ(http.Get("/metrics")->status, 200);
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
