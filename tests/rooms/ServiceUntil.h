#pragma once
// Test clients of real nodes: each one's client serviced and flushed in turn
// (at least once) until a condition holds, bounded in wall time.
#include <chrono>
#include <functional>
#include <thread>

namespace rooms::test {

// `players` holds pointers to objects with a `client` (a pointer to a
// rooms::Client, null once a test has dropped it).
template <class Players>
bool ServiceUntil(Players& players, const std::function<bool()>& done, double seconds = 5.0) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    for (auto& p : players)
      if (p->client) {
        p->client->Service();
        p->client->SendOutgoingNow();
      }
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < end);
  return done();
}

}  // namespace rooms::test
