// ENet's socket calls through a batch: many datagrams per system call, the
// same datagrams, senders and order as one call each; sends held until the
// batch flushes or ENet waits; other sockets untouched.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "rooms/EnetSocketBatch.h"

namespace rooms {
namespace {

struct Udp {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  uint16_t port = 0;
  Udp() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~Udp() { close(fd); }
  void SendTo(const Udp& to, const std::string& text) const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(to.port);
    sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  // What arrived within a short wait, in order.
  std::vector<std::string> Drain() const {
    std::vector<std::string> got;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 100) > 0) {
      char buffer[8192];
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n < 0) break;
      got.emplace_back(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  ENetAddress Address() const {
    ENetAddress a{};
    a.host = htonl(INADDR_LOOPBACK);
    a.port = port;
    return a;
  }
};

std::string Read(int fd, ENetAddress* from = nullptr) {
  char buffer[ENET_PROTOCOL_MAXIMUM_MTU];
  ENetBuffer b{buffer, sizeof buffer};
  ENetAddress ignored{};
  int n = enet_socket_receive(fd, from ? from : &ignored, &b, 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : n == 0 ? std::string("<none>") : "<error>";
}

bool WaitReadable(int fd, uint32_t ms) {
  enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
  return enet_socket_wait(fd, &condition, ms) == 0 && (condition & ENET_SOCKET_WAIT_RECEIVE);
}

TEST(EnetSocketBatch, ReadsManyDatagramsInOneCallInOrderWithTheirSendersAndDropsOversizedOnes) {
  Udp server, alice, bob;
  alice.SendTo(server, "a1");
  bob.SendTo(server, "b1");
  alice.SendTo(server, std::string(5000, 'x'));  // over ENet's largest datagram
  alice.SendTo(server, "a2");
  ASSERT_TRUE(WaitReadable(server.fd, 500));
  EnetSocketBatch batch(server.fd, 8);
  EnetSocketBatch::Scope scope(batch);

  ENetAddress from{};
  EXPECT_EQ(Read(server.fd, &from), "a1");
  EXPECT_EQ(from.port, alice.port);
  EXPECT_EQ(from.host, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(Read(server.fd, &from), "b1");
  EXPECT_EQ(from.port, bob.port);
  EXPECT_EQ(Read(server.fd, &from), "a2");
  EXPECT_EQ(batch.Stats().readCalls, 1u);
  EXPECT_EQ(batch.Stats().truncated, 1u);
  EXPECT_FALSE(batch.Pending());
  EXPECT_EQ(Read(server.fd), "<none>");
  EXPECT_EQ(batch.Stats().readCalls, 2u);

  // A read larger than one call: the rest comes in the next, and a wait
  // returns at once while read datagrams are still pending.
  for (int i = 0; i < 10; ++i) alice.SendTo(server, "m" + std::to_string(i));
  ASSERT_TRUE(WaitReadable(server.fd, 500));
  EXPECT_EQ(Read(server.fd), "m0");
  EXPECT_TRUE(batch.Pending());
  EXPECT_TRUE(WaitReadable(server.fd, 0));
  for (int i = 1; i < 10; ++i) EXPECT_EQ(Read(server.fd), "m" + std::to_string(i));
  EXPECT_EQ(batch.Stats().readCalls, 4u);
  batch.TakeReadWaitSeconds();

  // Stamped on arrival: how long what was read had waited.
  alice.SendTo(server, "late");
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(Read(server.fd), "late");
  double waited = batch.TakeReadWaitSeconds();
  EXPECT_GE(waited, 0.055);
  EXPECT_LT(waited, 5.0);
  EXPECT_EQ(batch.TakeReadWaitSeconds(), 0) << "nothing read since";
}

TEST(EnetSocketBatch, HoldsSendsUntilItFlushesOrEnetWaitsAndLeavesOtherSocketsAlone) {
  Udp server, alice, other;
  ENetAddress to = alice.Address();
  char head[] = "head-", tail[] = "tail";
  ENetBuffer parts[2] = {{head, 5}, {tail, 4}};
  {
    EnetSocketBatch batch(server.fd, 4);
    EnetSocketBatch::Scope scope(batch);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(enet_socket_send(server.fd, &to, parts, 2), 9);
    // Another socket on the same thread is ENet's own: sent at once.
    ENetBuffer alone{tail, 4};
    EXPECT_EQ(enet_socket_send(other.fd, &to, &alone, 1), 4);
    EXPECT_EQ(alice.Drain(), (std::vector<std::string>{"tail"}));
    batch.FlushSends();
    EXPECT_EQ(alice.Drain(), (std::vector<std::string>{"head-tail", "head-tail", "head-tail"}));
    EXPECT_EQ(batch.Stats().sendCalls, 1u);
    // A full batch goes out by itself; ENet's wait sends what is held.
    for (int i = 0; i < 5; ++i) enet_socket_send(server.fd, &to, parts, 2);
    EXPECT_EQ(batch.Stats().sendCalls, 2u);
    EXPECT_FALSE(WaitReadable(server.fd, 1));
    EXPECT_EQ(alice.Drain().size(), 5u);
    enet_socket_send(server.fd, &to, parts, 2);
  }
  // The scope's end sends the rest; without a scope the socket is ENet's own again.
  EXPECT_EQ(alice.Drain(), (std::vector<std::string>{"head-tail"}));
  EXPECT_EQ(EnetSocketBatch::Active(), nullptr);
  EXPECT_EQ(enet_socket_send(server.fd, &to, parts, 2), 9);
  EXPECT_EQ(alice.Drain(), (std::vector<std::string>{"head-tail"}));
  alice.SendTo(server, "plain");
  ASSERT_TRUE(WaitReadable(server.fd, 500));
  EXPECT_EQ(Read(server.fd), "plain");
}

}  // namespace
}  // namespace rooms
