/*
 * Keeps one room's players, views and replay cache, and returns what each change did so that
 * ServerCore can tell the others. Creations, buffered calls and destroys draw numbers from one
 * counter, _seq, which lets Resume pick out what a returning player missed. A dropped player goes
 * through Hold, then CheckToken and Resume, or through Expired and Remove once its time is up. The
 * caller checks the byte, call and object bounds before adding; only the log of destroys trims
 * itself.
 */
#include "rooms/Room.h"

#include <algorithm>

namespace rooms {

const char* SeatRefusalText(SeatRefusal why) {
  switch (why) {
    case SeatRefusal::None: return "taken";
    case SeatRefusal::NoSeat:
      return "no seat of that player is held in that room (the grace period is over, or it left)";
    case SeatRefusal::Spent: return "the token was already used";
    case SeatRefusal::WrongToken: return "the token is not that seat's";
    case SeatRefusal::WrongKey: return "the token was handed to another client";
    case SeatRefusal::Missed: return "the seat missed more than the room remembers";
  }
  return "?";
}

namespace {
// Equal bytes, in a time that does not tell how much of a guess was right.
bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (a.size() != b.size()) return false;
  // Gathers differing bits over the whole length: 0x41 against 0x43 leaves 0x02, and later equal
  // bytes cannot clear it.
  uint8_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}
}  // namespace

Room::Room(std::string roomName, RoomOptions roomOptions, RoomBounds bounds)
    : name(std::move(roomName)), options(roomOptions), _bounds(bounds) {}

RoomPlayer* Room::Find(int32_t id) {
  for (RoomPlayer& p : _players)
    if (p.id == id) return &p;
  return nullptr;
}

const RoomPlayer* Room::Find(int32_t id) const { return const_cast<Room*>(this)->Find(id); }

size_t Room::HeldCount() const {
  return static_cast<size_t>(std::count_if(_players.begin(), _players.end(), [](auto& p) { return p.held; }));
}

RoomPlayer& Room::Add(ConnId conn, std::string nickname, PropertyTable props, size_t bytes) {
  RoomPlayer p;
  // Ids start at 1, which leaves 0 free to mean no player, or the room as a view's owner.
  p.id = _nextPlayerId++;
  p.conn = conn;
  p.nickname = std::move(nickname);
  p.properties = std::move(props);
  p.bytes = bytes;
  if (_players.empty()) _masterId = p.id;
  _playerBytes += bytes;
  // May move the whole vector, so references to players taken earlier do not outlive an Add.
  _players.push_back(std::move(p));  // ids ascend
  return _players.back();
}

void Room::SetRecord(RoomPlayer& p, std::string nickname, PropertyTable props, size_t bytes) {
  _playerBytes = _playerBytes - p.bytes + bytes;
  p.bytes = bytes;
  p.nickname = std::move(nickname);
  p.properties = std::move(props);
}

// Works while the leaver is still in the list, so Remove calls it before erasing and Hold after
// marking the seat held.
bool Room::SetMasterAfter(int32_t leaving) {
  if (_masterId != leaving) return false;
  // The lowest id of those still connected; when every seat is held, the lowest one.
  int32_t next = 0;
  for (const RoomPlayer& p : _players)
    if (p.id != leaving && !p.held) {
      next = p.id;
      break;
    }
  if (next == 0)
    for (const RoomPlayer& p : _players)
      if (p.id != leaving) {
        next = p.id;
        break;
      }
  if (next == 0 || next == _masterId) return false;
  _masterId = next;
  return true;
}

Room::Departure Room::Remove(int32_t id) {
  Departure d;
  auto it = std::find_if(_players.begin(), _players.end(), [&](auto& p) { return p.id == id; });
  if (it == _players.end()) return d;
  d.masterMoved = SetMasterAfter(id);
  _playerBytes -= it->bytes;
  _players.erase(it);
  d.empty = _players.empty();
  // The cache and views are left as they are here, since the caller erases an empty room.
  if (d.empty) return d;
  if (options.cleanupCacheOnLeave) {
    // The leaver's own objects go with it; room objects stay for whoever is master.
    for (auto& [viewId, view] : _views)
      if (view.owner == id) d.destroyed.push_back(viewId);
    // The map yields ids in no set order, and the binary_search below needs them sorted.
    std::sort(d.destroyed.begin(), d.destroyed.end());
    for (int32_t viewId : d.destroyed) {
      _views.erase(viewId);
      _destroys.push_back({++_seq, viewId});
    }
    // One pass over the cache for the gone views and the leaver's other events; the counts are taken after.
    std::erase_if(_cache, [&](const CachedEvent& e) {
      return std::binary_search(d.destroyed.begin(), d.destroyed.end(), e.viewId) ||
             (e.sender == id && !(e.isCreation && e.roomOwned));
    });
    RecountCache();
  } else {
    // Without clean-up the leaver's objects become the room's.
    for (auto& [viewId, view] : _views)
      if (view.owner == id) view.owner = 0;
  }
  ForgetDestroys();
  return d;
}

bool Room::Hold(int32_t id, double until, uint64_t heardSeq) {
  RoomPlayer* p = Find(id);
  if (!p || p->held) return false;
  p->held = true;
  p->conn = 0;
  p->heldUntil = until;
  // Capped at the current count, because a higher number would make Resume skip events still to
  // come.
  p->heardSeq = std::min(heardSeq, _seq);
  return SetMasterAfter(id);
}

std::vector<int32_t> Room::Expired(double now) const {
  // Ids rather than pointers, since the caller removes players while walking the result.
  std::vector<int32_t> out;
  for (const RoomPlayer& p : _players)
    if (p.held && now >= p.heldUntil) out.push_back(p.id);
  return out;
}

void Room::SetToken(int32_t id, Bytes token, Bytes key) {
  RoomPlayer* p = Find(id);
  if (!p) return;
  // Only the latest replaced token is kept, so an older one is reported as WrongToken, not Spent.
  if (!p->token.empty()) p->spentToken = std::move(p->token);
  p->token = std::move(token);
  p->tokenKey = std::move(key);
}

SeatRefusal Room::CheckToken(int32_t id, std::span<const uint8_t> token, std::span<const uint8_t> key) const {
  const RoomPlayer* p = Find(id);
  if (!p || p->token.empty()) return SeatRefusal::NoSeat;
  if (!SameBytes(p->token, token)) {
    if (!p->spentToken.empty() && SameBytes(p->spentToken, token)) return SeatRefusal::Spent;
    return SeatRefusal::WrongToken;
  }
  // Two empty spans compare equal, so a seat without a key has to be refused explicitly.
  if (p->tokenKey.empty() || !SameBytes(p->tokenKey, key)) return SeatRefusal::WrongKey;
  // With destroys 3, 5 and 9 and room for two, 3 is forgotten and _destroysFrom is 3: a seat last
  // heard at 3 can resume, one at 2 cannot.
  if (p->held && p->heardSeq < _destroysFrom) return SeatRefusal::Missed;
  return SeatRefusal::None;
}

bool Room::Resume(int32_t id, ConnId conn, Missed* missed) {
  RoomPlayer* p = Find(id);
  if (!p) return false;
  bool wasHeld = p->held;
  // Read before the reset below, as it marks where the missed events begin.
  uint64_t from = p->heardSeq;
  p->held = false;
  p->conn = conn;
  p->heardSeq = 0;
  if (missed) {
    missed->destroys.clear();
    missed->events.clear();
    // The result points into _cache, so it must be used before the cache changes again.
    for (const CachedEvent& e : _cache)
      // Its own creations and calls it made itself.
      if (!wasHeld || (e.seq > from && e.sender != id)) missed->events.push_back(&e);
    if (wasHeld)
      for (const auto& d : _destroys)
        if (d.first > from) missed->destroys.push_back(d);
  }
  // Nobody connected held the role: the returner takes it.
  const RoomPlayer* master = Find(_masterId);
  if (master && master->held && master->id != id) {
    _masterId = id;
    return true;
  }
  return false;
}

size_t Room::HeldSeatBytes(int32_t id) const {
  const RoomPlayer* p = Find(id);
  if (!p) return 0;
  return sizeof(RoomPlayer) + p->nickname.size() + p->token.size() + p->tokenKey.size() + p->spentToken.size();
}

bool Room::Controls(int32_t player, int32_t viewId) const {
  auto it = _views.find(viewId);
  // Ids below the first player's block belong to no player, so the master controls them even
  // without a recorded creation.
  if (it == _views.end()) return viewId > 0 && viewId < kViewIdsPerPlayer && player == _masterId;
  return it->second.owner == player || (it->second.owner == 0 && player == _masterId);
}

void Room::AddCreation(int32_t sender, int32_t viewId, int32_t owner, bool roomOwned, SharedBytes bytes) {
  _views[viewId] = View{owner};
  // The size is taken before bytes is moved into the cache on the next line.
  _cacheBytes += bytes->size();
  _cache.push_back({sender, viewId, true, roomOwned, std::move(bytes), ++_seq});
}

void Room::AddBufferedCall(int32_t sender, int32_t viewId, SharedBytes bytes) {
  ++_bufferedCalls;
  _cacheBytes += bytes->size();
  _cache.push_back({sender, viewId, false, false, std::move(bytes), ++_seq});
}

void Room::RemoveView(int32_t viewId) {
  // The predicate runs once per event, so it can keep both totals in step while it erases.
  std::erase_if(_cache, [&](const CachedEvent& e) {
    if (e.viewId != viewId) return false;
    if (!e.isCreation) --_bufferedCalls;
    _cacheBytes -= e.bytes->size();
    return true;
  });
  _views.erase(viewId);
  _destroys.push_back({++_seq, viewId});
  ForgetDestroys();
}

void Room::RecountCache() {
  _bufferedCalls = 0;
  _cacheBytes = 0;
  for (const CachedEvent& e : _cache) {
    _bufferedCalls += !e.isCreation;
    _cacheBytes += e.bytes->size();
  }
}

void Room::ForgetDestroys() {
  // The latest destroys, for a seat that drops (the node hears of a drop only
  // a while after it last heard from the player) or is held now.
  while (_destroys.size() > _bounds.maxDestroysRemembered) {
    // The newest forgotten number, against which CheckToken measures a held seat.
    _destroysFrom = _destroys.front().first;
    _destroys.pop_front();
  }
}

}  // namespace rooms
