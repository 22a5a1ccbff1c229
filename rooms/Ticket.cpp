/*
 * Issues and redeems fixed-size tickets that a node holding the same secret can check without
 * asking the issuer. Issue writes the fields and seals those 74 bytes with an HMAC; Redeem
 * verifies the seal before it reads the expiry, operation or tags. Issuing leaves no state behind,
 * while redeeming records the nonce in _used until Forget drops it. The offsets in Redeem must
 * follow the push order in Issue.
 */
#include "rooms/Ticket.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>

#include "rooms/OsRandom.h"

namespace rooms {

namespace {
constexpr uint8_t kTicketVersion = 1;
constexpr size_t kSealed = TicketBook::kBytes - 32;

std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
}  // namespace

TicketBook::TicketBook(std::string secret, std::string node, double lifetimeSeconds)
    : _secret(std::move(secret)), _node(std::move(node)), _lifetime(lifetimeSeconds) {}

// The zero byte ends the purpose, so a room and a node of the same name still get different tags.
// Only the first 16 bytes of the HMAC are kept, the width Redeem compares.
std::array<uint8_t, 16> TicketBook::Tag(std::string_view purpose, std::span<const uint8_t> value) const {
  Bytes message(purpose.begin(), purpose.end());
  message.push_back(0);
  message.insert(message.end(), value.begin(), value.end());
  Digest d = HmacSha256(AsBytes(_secret), message);
  std::array<uint8_t, 16> out;
  std::memcpy(out.data(), d.data(), out.size());
  return out;
}

doz::Result<Bytes> TicketBook::Issue(Kind operation, const std::string& targetNode, const std::string& room,
                                     std::span<const uint8_t> clientKey, double now) {
  if (clientKey.size() < kMinClientKeyBytes)
    return doz::Failure("the client sent no key of its own in its handshake: a ticket could not be bound to it");
  Bytes t;
  t.reserve(kBytes);
  t.push_back(kTicketVersion);
  t.push_back(static_cast<uint8_t>(operation));
  // Milliseconds, low byte first: now 1000.0 with a lifetime of 5 gives 1005000, stored as C8 55
  // 0F and five zero bytes.
  uint64_t expires = static_cast<uint64_t>(std::llround((now + _lifetime) * 1000.0));
  for (int i = 0; i < 8; ++i) t.push_back(static_cast<uint8_t>(expires >> (8 * i)));
  uint8_t nonce[16];
  if (auto r = FillOsRandom(nonce); !r) return doz::Failure(r.Error());
  t.insert(t.end(), nonce, nonce + 16);
  // This order puts node at 26, room at 42, client at 58 and the seal at 74.
  for (const auto& tag : {Tag("node", AsBytes(targetNode)), Tag("room", AsBytes(room)), Tag("client", clientKey)})
    t.insert(t.end(), tag.begin(), tag.end());
  Digest seal = HmacSha256(AsBytes(_secret), t);
  t.insert(t.end(), seal.begin(), seal.end());
  return t;
}

doz::Result<void> TicketBook::Redeem(std::span<const uint8_t> t, Kind operation, const std::string& room,
                                     std::span<const uint8_t> clientKey, double now) {
  // The length is tested first, so an empty span never reaches t[0] and the offsets below stay in
  // range.
  if (t.size() != kBytes || t[0] != kTicketVersion) return doz::Failure(fmt::format("malformed ({} bytes)", t.size()));
  Digest seal = HmacSha256(AsBytes(_secret), t.first(kSealed));
  if (!EqualInConstantTime(seal, t.subspan(kSealed))) return doz::Failure("forged (its seal does not match)");
  auto field = [&](size_t at) { return t.subspan(at, 16); };
  if (!EqualInConstantTime(field(26), Tag("node", AsBytes(_node)))) return doz::Failure("for another node");
  uint64_t expires = 0;
  for (int i = 0; i < 8; ++i) expires |= static_cast<uint64_t>(t[2 + i]) << (8 * i);
  double expiresAt = static_cast<double>(expires) / 1000.0;
  if (now > expiresAt) return doz::Failure(fmt::format("expired {:.1f} s ago", now - expiresAt));
  if (t[1] != static_cast<uint8_t>(operation))
    return doz::Failure(fmt::format("for another operation ({})", KindName(static_cast<Kind>(t[1]))));
  if (!EqualInConstantTime(field(42), Tag("room", AsBytes(room)))) return doz::Failure("for another room");
  if (!EqualInConstantTime(field(58), Tag("client", clientKey))) return doz::Failure("for another client");
  // The nonce is recorded after the other checks, so an attempt with the wrong room or client does
  // not use the ticket up.
  Forget(now);
  std::string nonce(reinterpret_cast<const char*>(t.data() + 10), 16);
  if (!_used.emplace(nonce, expiresAt).second) return doz::Failure("already used");
  return doz::Success();
}

void TicketBook::Forget(double now) {
  // Sweeps the map at most once a second; an entry that lingers past its expiry does no harm, as
  // Redeem refuses expired tickets earlier.
  if (now - _lastForget < 1.0) return;
  _lastForget = now;
  std::erase_if(_used, [&](const auto& entry) { return entry.second < now; });
}

}  // namespace rooms
