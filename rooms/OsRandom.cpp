/*
 * Fills buffers from the system's random source, going on until the whole buffer is filled, and
 * draws uniform integers on top of that; a failing source ends either call with its reason.
 */
#include "rooms/OsRandom.h"

#include <fmt/format.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rooms {

doz::Result<void> FillOsRandom(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
#ifdef __EMSCRIPTEN__
    // The browser's crypto.getRandomValues, at most 256 bytes a call.
    size_t chunk = std::min<size_t>(out.size() - done, 256);
    ssize_t n = getentropy(out.data() + done, chunk) == 0 ? static_cast<ssize_t>(chunk) : -1;
#else
    ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
#endif
    if (n < 0) {
      if (errno == EINTR) continue;
      return doz::Failure(fmt::format("the system's random source failed: {}", std::strerror(errno)));
    }
    // getrandom may hand over fewer bytes than asked.
    done += static_cast<size_t>(n);
  }
  return doz::Success();
}

doz::Result<uint32_t> OsRandomBelow(uint32_t bound) {
  if (bound == 0) return doz::Failure("empty range");
  // Draws at or above the last whole multiple of `bound` are thrown away.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  for (;;) {
    uint32_t v = 0;
    if (auto r = FillOsRandom(std::span<uint8_t>(reinterpret_cast<uint8_t*>(&v), sizeof v)); !r)
      return doz::Failure(r.Error());
    // With bound 10, limit is 4294967290, so the top six values are drawn again and 0 to 9 stay
    // equally likely.
    if (v < limit) return v % bound;
  }
}

}  // namespace rooms
