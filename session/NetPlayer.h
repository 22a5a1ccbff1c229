#pragma once
// A room participant and a lobby entry as the room service gives them.
#include <optional>
#include <string>

#include "common/Types.h"
#include "rooms/Protocol.h"

namespace doz {

struct NetPlayer {
  PlayerId ActorNumber = kNoPlayer;
  std::string NickName;
  rooms::PropertyTable CustomProperties;
  bool IsLocal = false;

  // An int32 property; none when missing or of another kind.
  std::optional<int32_t> GetInt(const std::string& key) const {
    auto it = CustomProperties.find(key);
    if (it == CustomProperties.end()) return std::nullopt;
    if (const int32_t* v = it->second.As<int32_t>()) return *v;
    return std::nullopt;
  }
  bool operator==(const NetPlayer& o) const { return ActorNumber == o.ActorNumber; }
};

using RoomListing = rooms::RoomListing;

}  // namespace doz
