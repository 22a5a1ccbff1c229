// "HOST:PORT" addresses, as every transport and the directory take them.
#include <charconv>

#include "rooms/EnetTransport.h"

namespace rooms {

bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port) {
  // The last colon splits, so a host may hold colons itself: "::1:7777" gives "::1" and 7777.
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  unsigned value = 0;
  auto* first = text.data() + colon + 1;
  auto* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  // Trailing characters ("7777x"), overflow and port 0 fail here, before either output is written,
  // so a failed parse leaves both untouched.
  if (ec != std::errc() || ptr != last || value == 0 || value > 65535) return false;
  host = text.substr(0, colon);
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace rooms
