#pragma once
// Redirect tickets: when a room lives on another node, the node a client
// reached hands it a ticket for that node. A ticket names the operation, the
// node that takes it, the room and the client (by a random key the issuing
// node handed the client in its Welcome, and the client shows in its Hello to
// the room's node; never a key of the client's choosing), lasts a few seconds, is sealed with the service's shared
// secret and is taken once. Room and client appear only as keyed hashes: a ticket read off the wire reveals neither a
// hidden room's key nor the client's.
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

#include "common/Result.h"
#include "rooms/Hmac.h"
#include "rooms/Protocol.h"

namespace rooms {

class TicketBook {
 public:
  // `secret` is the service's shared secret; `node` is this node's name.
  TicketBook(std::string secret, std::string node, double lifetimeSeconds);

  // A ticket for `targetNode`; `now` is wall-clock seconds (nodes compare expiry times).
  doz::Result<Bytes> Issue(Kind operation, const std::string& targetNode, const std::string& room,
                           std::span<const uint8_t> clientKey, double now);
  // Takes the ticket for this node's operation on `room` by the client with
  // `clientKey`; a failure says why (forged, expired, already used, for
  // another node, operation, room or client).
  doz::Result<void> Redeem(std::span<const uint8_t> ticket, Kind operation, const std::string& room,
                           std::span<const uint8_t> clientKey, double now);

  size_t RememberedCount() const { return _used.size(); }
  double LifetimeSeconds() const { return _lifetime; }

  static constexpr size_t kMinClientKeyBytes = 16;
  static constexpr size_t kBytes = 1 + 1 + 8 + 16 + 16 + 16 + 16 + 32;

 private:
  std::array<uint8_t, 16> Tag(std::string_view purpose, std::span<const uint8_t> value) const;
  void Forget(double now);
  std::string _secret;
  std::string _node;
  double _lifetime;
  // Nonces of taken tickets until they would have expired anyway.
  std::unordered_map<std::string, double> _used;
  double _lastForget = 0;
};

}  // namespace rooms
