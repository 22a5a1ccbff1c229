/*
 * Keeps a ticket back into a running match as one line of text in the app's key-value store. While
 * the component lives, Update calls Keep at intervals, and each call pushes the expiry forward.
 * Leaving the room or reaching the match's end deletes the record, so it remains for a later start
 * when the game stopped without either. Pending then reads and vets it, and Return spends it on
 * the room service.
 */
#include "session/RejoinOffer.h"

#include <chrono>
#include <cstdio>

#include "engine/App.h"
#include "engine/KeyValueStore.h"
#include "engine/net/RoomService.h"
#include "session/MatchWatchers.h"
#include "session/NetworkManager.h"
#include "session/PlayerManager.h"

namespace doz {

namespace {

// Wall time, not a steady clock, because the stored expiry is compared in a later run of the
// program, and a steady clock's origin need not be the same there.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string Hex(const rooms::Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Reverses Hex, high digit first: "3f" gives 3 << 4 | 15 = 63. Odd lengths and uppercase digits
// are refused, but empty text yields empty bytes, so a caller that needs content must test for it.
std::optional<rooms::Bytes> FromHex(const std::string& text) {
  if (text.size() % 2) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  rooms::Bytes out;
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return out;
}

// Empty parts are kept: "a", two separators and "b" give three parts. Decode relies on this, since
// an empty byte field must still count towards its nine.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == sep)
      out.emplace_back();
    else
      out.back().push_back(c);
  }
  return out;
}

}  // namespace

// Decode reads these nine fields by position and insists on the leading "1", so a change of order
// or number has to be made in both.
std::string RejoinOffer::Encode(const rooms::RejoinTicket& t, double validUntil) {
  // Host and room travel as hex too: no byte of theirs can break the fields.
  rooms::Bytes host(t.host.begin(), t.host.end()), room(t.room.begin(), t.room.end());
  char until[32];
  std::snprintf(until, sizeof until, "%.3f", validUntil);
  return "1 " + Hex(host) + " " + std::to_string(t.port) + " " + Hex(room) + " " + std::to_string(t.playerId) + " " +
         Hex(t.token) + " " + Hex(t.clientKey) + " " + std::to_string(t.graceSeconds) + " " + until;
}

std::optional<std::pair<rooms::RejoinTicket, double>> RejoinOffer::Decode(const std::string& text) {
  std::vector<std::string> f = Split(text, ' ');
  if (f.size() != 9 || f[0] != "1") return std::nullopt;
  auto host = FromHex(f[1]), room = FromHex(f[3]), token = FromHex(f[5]), key = FromHex(f[6]);
  // Host, room and client key may be empty; a ticket without a token is refused.
  if (!host || !room || !token || !key || token->empty()) return std::nullopt;
  char* end = nullptr;
  long port = std::strtol(f[2].c_str(), &end, 10);
  if (*end || port < 0 || port > 65535) return std::nullopt;
  long id = std::strtol(f[4].c_str(), &end, 10);
  if (*end || id <= 0) return std::nullopt;
  double grace = std::strtod(f[7].c_str(), &end);
  // The negated comparison also refuses NaN, which strtod can parse and which fails every ordering
  // test. The expiry below is tested the same way.
  if (*end || !(grace >= 0)) return std::nullopt;
  double until = std::strtod(f[8].c_str(), &end);
  if (*end || !(until > 0)) return std::nullopt;
  rooms::RejoinTicket t;
  t.host.assign(host->begin(), host->end());
  t.port = static_cast<uint16_t>(port);
  t.room.assign(room->begin(), room->end());
  t.playerId = static_cast<int32_t>(id);
  t.token = std::move(*token);
  t.clientKey = std::move(*key);
  t.graceSeconds = grace;
  return std::make_pair(std::move(t), until);
}

// Asking deletes a record that is unreadable or expired but leaves a good one in place, so it can
// be asked repeatedly. A ticket kept at second 1000 with 60 seconds of grace is good until 1060
// and already expired at 1060 exactly.
std::optional<rooms::RejoinTicket> RejoinOffer::Pending(App& app) {
  KeyValueStore& store = app.Store();
  if (!store.HasKey(StoreKey)) return std::nullopt;
  auto kept = Decode(store.GetString(StoreKey));
  if (!kept) {
    app.Log().Warning("The kept way back to a match does not read; it is forgotten");
    Forget(app);
    return std::nullopt;
  }
  if (kept->second <= WallSeconds()) {
    Forget(app);
    return std::nullopt;
  }
  return kept->first;
}

bool RejoinOffer::Return(App& app) {
  std::optional<rooms::RejoinTicket> ticket = Pending(app);
  // Single use: whatever comes of it, the ticket is spent.
  Forget(app);
  if (!ticket) return false;
  auto& service = net::RoomService::Of(app);
  // Announced before Rejoin is called, so the player id is known there before the return gets
  // under way.
  MatchWatchers::ExpectReturn(app, ticket->playerId);
  app.Log().Info("Returning to the match of room {} as player {}", ticket->room, ticket->playerId);
  return service.Rejoin(*ticket);
}

void RejoinOffer::Forget(App& app) {
  KeyValueStore& store = app.Store();
  // Several events can end the same offer, so a repeated call stops here without another save.
  if (!store.HasKey(StoreKey)) return;
  store.DeleteKey(StoreKey);
  (void)store.Save();
}

void RejoinOffer::Awake() {
  auto& service = net::RoomService::Of(app());
  // Return has already deleted the stored ticket, so a successful rejoin stores one at once
  // instead of waiting for the next interval.
  _subscriptions.push_back(service.rejoined.Subscribe([this] { Keep(); }));
  _subscriptions.push_back(service.leftRoom.Subscribe([this] { Forget(app()); }));
}

void RejoinOffer::Start() {
  if (PlayerManager* roster = app().GetInstance<PlayerManager>())
    _subscriptions.push_back(roster->MatchEnded.Subscribe([this] { Forget(app()); }));
}

void RejoinOffer::OnDestroy() { _subscriptions.clear(); }

// _sinceKept counts down in unscaled time, so a paused time scale doesn't let the offer lapse. The
// expiry dates from the last Keep, so part of the grace may already be used up when the game
// stops.
void RejoinOffer::Update() {
  _sinceKept -= app().Time().unscaledDeltaTime();
  if (_sinceKept > 0) return;
  _sinceKept = AliveEverySeconds;
  Keep();
}

void RejoinOffer::Keep() {
  auto& service = net::RoomService::Of(app());
  // Watchers hold no seat; a match over has nothing to return to.
  PlayerManager* roster = app().GetInstance<PlayerManager>();
  // Returning here leaves an existing record untouched; deleting it is left to Forget. Without a
  // roster the match counts as not over.
  if (!service.InRoom() || MatchWatchers::IsLocalWatcher(app()) || (roster && roster->IsMatchOver())) return;
  std::optional<rooms::RejoinTicket> ticket = service.RejoinTicket();
  if (!ticket || ticket->graceSeconds <= 0) return;
  // Held from the moment the game was last seen running.
  app().Store().SetString(StoreKey, Encode(*ticket, WallSeconds() + ticket->graceSeconds));
  (void)app().Store().Save();
}

}  // namespace doz
