/*
 * Serves the last published text over HTTP from one worker thread. Start binds the socket and
 * launches Run, which polls the wake event, the listening socket and the open connections; Publish
 * may replace the text meanwhile, as the two share it under a mutex. A connection carries one
 * request: its bytes are gathered up to the blank line, Respond builds the answer, and the socket
 * closes once that is sent. Stop signals the event and joins the worker before closing the
 * descriptors it polls.
 */
#include "rooms/MetricsEndpoint.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace rooms {

namespace {

// Steady time, so a change of the system clock neither cuts requests short nor prolongs them.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Closed after what it was sent is read: unread input would make the close a reset, which may
// reach the client before the answer does.
void Finish(int fd) {
  // Ends the sending side only: what is already queued still goes out, followed by the end of the
  // stream.
  shutdown(fd, SHUT_WR);
  char sink[4096];
  // Never waits, and reads at most 16 times 4096 bytes (64 KiB), so a client that keeps sending
  // cannot hold the worker here.
  for (int i = 0; i < 16 && recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
  }
  close(fd);
}

// One connection and its state: while `out` is empty the request is being read, afterwards the
// answer is being written from `sent` on. A deadline of 0 marks it finished, to be closed at the
// end of the round.
struct Exchange {
  int fd = -1;
  double deadline = 0;
  std::string in;
  std::string out;  // the answer, once the request is read
  size_t sent = 0;
};

// Content-Length is counted from the body, so the two always agree.
std::string Answer(int status, const char* reason, const std::string& type, const std::string& body) {
  return fmt::format("HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}", status,
                     reason, type, body.size(), body);
}

// The answer to a request whose head is `head` (up to the blank line).
std::string Respond(std::string_view head, const std::string& body) {
  // npos when the request has no header fields, as the head is cut before the blank line; substr
  // then takes all of it.
  const size_t lineEnd = head.find("\r\n");
  std::string_view line = head.substr(0, lineEnd);
  // "GET /metrics HTTP/1.1" has its spaces at 3 and 12, so the target is the 8 characters from 4.
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string_view::npos ? std::string_view::npos : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.substr(sp2 + 1).rfind("HTTP/1.", 0) != 0)
    return Answer(400, "Bad Request", "text/plain", "bad request\n");
  std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  if (method != "GET" && method != "HEAD") return Answer(405, "Method Not Allowed", "text/plain", "GET only\n");
  // A query is accepted and ignored: "/metrics?x=1" is served, "/metricsx" is not found.
  if (target != "/metrics" && target.rfind("/metrics?", 0) != 0)
    return Answer(404, "Not Found", "text/plain", "not found\n");
  std::string answer = Answer(200, "OK", "text/plain; version=0.0.4", body);
  // HEAD keeps the Content-Length of the full body but ends after the blank line, whose 4
  // characters are added to the position found.
  if (method == "HEAD") answer.resize(answer.find("\r\n\r\n") + 4);
  return answer;
}

}  // namespace

MetricsEndpoint::MetricsEndpoint(MetricsEndpointConfig config) : _config(std::move(config)) {}

MetricsEndpoint::~MetricsEndpoint() { Stop(); }

doz::Result<void> MetricsEndpoint::Start() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(_config.port);
  if (getaddrinfo(_config.host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
    return doz::Failure(fmt::format("cannot resolve the metrics address '{}'", _config.host));
  // Tries the resolved addresses in turn and stops at the first that can be bound and listened on.
  for (addrinfo* a = found; a && _listen < 0; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 64) == 0) {
      _listen = fd;
    } else {
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (_listen < 0) return doz::Failure(fmt::format("cannot serve metrics on {}:{}", _config.host, _config.port));
  // Asks the socket for its port, since with a configured port of 0 the system picks one.
  sockaddr_storage bound{};
  socklen_t n = sizeof bound;
  if (getsockname(_listen, reinterpret_cast<sockaddr*>(&bound), &n) == 0)
    _port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  _wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (_wake < 0) {
    close(_listen);
    _listen = -1;
    return doz::Failure("cannot start the metrics worker (no eventfd)");
  }
  _worker = std::thread([this] { Run(); });
  return doz::Success();
}

// Can be called again, or after a failed Start: it then finds no thread to join and descriptors of
// -1.
void MetricsEndpoint::Stop() {
  if (_worker.joinable()) {
    uint64_t one = 1;
    (void)!write(_wake, &one, sizeof one);
    _worker.join();
  }
  if (_listen >= 0) close(_listen);
  if (_wake >= 0) close(_wake);
  _listen = _wake = -1;
}

void MetricsEndpoint::Publish(std::string text) {
  std::lock_guard lock(_mutex);
  _body = std::move(text);
}

void MetricsEndpoint::Run() {
  std::vector<Exchange> open;
  std::vector<pollfd> fds;
  uint64_t evicted = 0, expired = 0;
  // Far enough in the past that the first warning is not held back.
  double lastTold = -1e300;
  // Runs on the worker, so the log callback must bear being called from that thread. Counts held
  // back by the minute's limit stay and go into the next warning.
  auto tell = [&](double now) {
    // What was cut short, at most once a minute: a scraper that cannot get through should be visible in the log.
    if ((evicted == 0 && expired == 0) || now - lastTold < 60 || !_config.log) return;
    lastTold = now;
    _config.log(LogLevel::Warning,
                fmt::format("metrics endpoint: {} request(s) past {} s and {} over the bound of {} connections cut off",
                            expired, _config.requestSeconds, evicted, _config.maxConnections));
    evicted = expired = 0;
  };
  for (;;) {
    const double now = Now();
    // Past their deadline: closed, whatever they still wanted.
    std::erase_if(open, [&](Exchange& e) {
      if (now < e.deadline) return false;
      ++expired;
      close(e.fd);
      return true;
    });
    tell(now);
    // Rebuilt each round: slot 0 is the wake event, 1 the listener, and exchange i sits at i + 2.
    // `open` must therefore not change until the loop over it is done.
    fds.clear();
    fds.push_back({_wake, POLLIN, 0});
    fds.push_back({_listen, POLLIN, 0});
    double soonest = now + 60;
    for (const Exchange& e : open) {
      fds.push_back({e.fd, static_cast<short>(e.out.empty() ? POLLIN : POLLOUT), 0});
      soonest = std::min(soonest, e.deadline);
    }
    // The extra millisecond makes up for the truncation, so poll does not wake just before a
    // deadline and spin: 0.25 s gives 251 ms.
    int timeoutMs = static_cast<int>(std::clamp((soonest - now) * 1000 + 1, 1.0, 60000.0));
    if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) break;
    if (fds[0].revents) break;  // stopping
    // Each open exchange: read its request, or write its answer.
    for (size_t i = 0; i < open.size(); ++i) {
      Exchange& e = open[i];
      const short ready = fds[i + 2].revents;
      if (!ready) continue;
      if (e.out.empty()) {
        char buffer[2048];
        ssize_t got = recv(e.fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
          if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
          // Only marked, because erasing here would shift the later exchanges against their poll
          // slots.
          e.deadline = 0;  // gone: closed below
          continue;
        }
        e.in.append(buffer, static_cast<size_t>(got));
        // Searches all that has arrived, so a blank line split over two reads is still found.
        size_t end = e.in.find("\r\n\r\n");
        if (end == std::string::npos) {
          if (e.in.size() > _config.maxRequestBytes)
            e.out = Answer(431, "Request Header Fields Too Large", "text/plain", "request too large\n");
          continue;
        }
        std::string body;
        {
          // The text is copied under the lock and formatted outside it, which keeps Publish from
          // waiting on a client.
          std::lock_guard lock(_mutex);
          body = _body;
        }
        e.out = Respond(std::string_view(e.in).substr(0, end), body);
      }
      // MSG_NOSIGNAL turns a vanished client into an error; otherwise SIGPIPE could end the
      // process. A partial send moves `sent`, and the rest goes when poll reports room.
      ssize_t n = send(e.fd, e.out.data() + e.sent, e.out.size() - e.sent, MSG_NOSIGNAL);
      if (n > 0) e.sent += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || e.sent == e.out.size()) e.deadline = 0;
    }
    std::erase_if(open, [&](Exchange& e) {
      if (e.deadline > 0) return false;
      Finish(e.fd);
      return true;
    });
    if (fds[1].revents & POLLIN) {
      // Takes all waiting connections; the listener is non-blocking, so accept4 fails once there
      // are none. New exchanges get their poll slot in the next round.
      for (;;) {
        int fd = accept4(_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        if (open.size() >= _config.maxConnections) {
          // The oldest gives way: a client that holds a connection open without asking cannot lock the others out.
          auto oldest = std::min_element(open.begin(), open.end(),
                                         [](const Exchange& a, const Exchange& b) { return a.deadline < b.deadline; });
          close(oldest->fd);
          open.erase(oldest);
          ++evicted;
        }
        // Reads the clock afresh: `now` dates from before poll, which may have waited up to a
        // minute, and the deadline could already have passed.
        open.push_back(Exchange{.fd = fd, .deadline = Now() + _config.requestSeconds});
      }
    }
  }
  // Requests still open when the worker stops are closed without an answer; Stop closes the other
  // two descriptors.
  for (Exchange& e : open) close(e.fd);
}

}  // namespace rooms
