#pragma once
// The bounds every decoder and the server enforce. What breaks one is dropped
// with a log line naming the bound.
#include <cstddef>
#include <cstdint>

namespace rooms {

struct Limits {
  size_t maxMessageBytes = 256 * 1024;
  size_t maxStringBytes = 4096;
  size_t maxBytesLength = 128 * 1024;
  size_t maxArrayItems = 32768;
  size_t maxArguments = 64;
  size_t maxProperties = 64;
  size_t maxRoomListEntries = 4096;
  size_t maxPlayersListed = 64;
  // One encoded voice frame (20 ms of Opus is well under 200 bytes).
  size_t maxVoiceBytes = 1024;
};

}  // namespace rooms
