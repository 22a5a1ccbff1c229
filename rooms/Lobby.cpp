/*
 * Builds the room lists the lobby shows and cuts them into messages. A full list comes from the
 * `listed` flags of the local rooms plus the `_remote` map; later deltas are worked out against
 * those same two records, which are updated as each delta is made. A delta that is computed and
 * then discarded is therefore not produced again.
 */
#include "rooms/Lobby.h"

#include "rooms/Codec.h"

namespace rooms {

// Encodes the table into a throwaway buffer to measure it, so each call costs a full encoding.
size_t PropertyTableBytes(const PropertyTable& props) {
  Bytes scratch;
  ByteWriter w(scratch);
  w.U32(static_cast<uint32_t>(props.size()));
  for (auto& [k, v] : props) {
    w.Str(k);
    WriteValue(w, v);
  }
  return scratch.size();
}

RoomListing Lobby::ListingOf(const Room& room, bool removed) {
  return RoomListing{room.name,
                     static_cast<int32_t>(room.PlayerCount()),
                     room.options.maxPlayers,
                     room.options.isOpen,
                     room.options.isVisible,
                     removed,
                     room.properties};
}

std::vector<RoomListing> Lobby::Snapshot(const std::map<std::string, std::unique_ptr<Room>>& rooms) const {
  std::vector<RoomListing> list;
  for (auto& [name, room] : rooms)
    if (room->listed) list.push_back(ListingOf(*room, false));
  // Any local room of that name hides the remote entry, even one that is not listed itself.
  for (auto& [name, listing] : _remote)
    if (!rooms.count(name)) list.push_back(listing);
  return list;
}

std::optional<RoomListing> Lobby::Changed(Room& room, bool gone) const {
  bool shouldList = !gone && room.options.isVisible;
  // A listed room that is hidden or ends passes this test once and yields a removal; `listed` is
  // then false, so a repeat yields nothing.
  if (!shouldList && !room.listed) return std::nullopt;
  room.listed = shouldList;
  return ListingOf(room, !shouldList);
}

std::vector<RoomListing> Lobby::SyncRemote(std::map<std::string, RoomListing> now,
                                           const std::function<bool(const std::string&)>& isLocal) {
  std::erase_if(now, [&](const auto& entry) { return isLocal(entry.first); });
  std::vector<RoomListing> delta;
  for (auto& [name, listing] : _remote)
    if (!now.count(name) && !isLocal(name)) {
      // A name now held locally gets no removal here, as that would strike the local room from the
      // list too.
      RoomListing gone = listing;
      gone.removedFromList = true;
      delta.push_back(std::move(gone));
    }
  for (auto& [name, listing] : now)
    if (auto it = _remote.find(name); it == _remote.end() || !(it->second == listing)) delta.push_back(listing);
  _remote = std::move(now);
  return delta;
}

std::vector<Message> Lobby::Pieces(std::vector<RoomListing> listings, bool evenEmpty) const {
  constexpr size_t kPieceBytes = 32 * 1024;
  std::vector<Message> out;
  size_t at = 0;
  do {
    Message piece{.kind = Kind::RoomList};
    size_t bytes = 0;
    // Size is tested before a listing is added, so a piece can end past the bound: at 32000 bytes
    // a 5000-byte listing still joins, making 37000.
    while (at < listings.size() && piece.rooms.size() < _limits.maxRoomListEntries &&
           (piece.rooms.empty() || bytes < kPieceBytes)) {
      bytes += 24 + listings[at].name.size() + PropertyTableBytes(listings[at].properties);
      piece.rooms.push_back(std::move(listings[at++]));
    }
    if (piece.rooms.empty() && !evenEmpty) break;
    out.push_back(std::move(piece));
  } while (at < listings.size());
  return out;
}

bool Lobby::Matches(const PropertyTable& room, const PropertyTable& filter) {
  for (auto& [k, v] : filter) {
    // A filter that is empty or holds only nulls matches any room.
    if (v.IsNull()) continue;
    auto it = room.find(k);
    if (it == room.end() || !(it->second == v)) return false;
  }
  return true;
}

}  // namespace rooms
