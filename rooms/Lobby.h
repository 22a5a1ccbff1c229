#pragma once
// The lobby of a node: who is in it, the room list they are shown (this
// node's visible rooms and the other nodes' from the directory) and the
// deltas that keep it current (added or changed while visible, removed when
// a room stops being listed), cut into messages that each stay well under
// the message bound. A hidden room's name is its key: it never reaches the
// lobby. Also the one rule of a random join's filter.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rooms/Protocol.h"
#include "rooms/Room.h"
#include "rooms/Transport.h"

namespace rooms {

class Lobby {
 public:
  explicit Lobby(const Limits& limits) : _limits(limits) {}

  // --- members ---
  // True when the connection was not in the lobby yet (and now is).
  bool Enter(ConnId conn) { return _members.insert(conn).second; }
  // True when it was in the lobby (and no longer is).
  bool Leave(ConnId conn) { return _members.erase(conn) > 0; }
  bool Has(ConnId conn) const { return _members.count(conn) != 0; }
  const std::set<ConnId>& Members() const { return _members; }

  // --- listings ---
  static RoomListing ListingOf(const Room& room, bool removed);
  // What a newcomer is shown: this node's listed rooms, then the others' the lobby knows.
  std::vector<RoomListing> Snapshot(const std::map<std::string, std::unique_ptr<Room>>& rooms) const;
  // The delta for `room` after a change (or its end); none when the lobby
  // neither showed it nor should. Keeps `room.listed`.
  std::optional<RoomListing> Changed(Room& room, bool gone) const;
  // The other nodes' visible rooms now (`now`, by name): the delta since the
  // last sync. Rooms this node holds (`isLocal`) are never shown twice.
  std::vector<RoomListing> SyncRemote(std::map<std::string, RoomListing> now,
                                      const std::function<bool(const std::string&)>& isLocal);
  const std::map<std::string, RoomListing>& Remote() const { return _remote; }

  // RoomList messages for `listings`: in pieces of at most the entries a
  // client reads and about 32 KiB each. None for an empty delta unless `evenEmpty`.
  std::vector<Message> Pieces(std::vector<RoomListing> listings, bool evenEmpty) const;

  // Every entry the filter names (nulls aside) has the same value in the room's properties.
  static bool Matches(const PropertyTable& room, const PropertyTable& filter);

 private:
  Limits _limits;
  std::set<ConnId> _members;
  std::map<std::string, RoomListing> _remote;
};

// The encoded size of a property table.
size_t PropertyTableBytes(const PropertyTable& props);

}  // namespace rooms
