#include "rooms/ClusterLink.h"

namespace rooms {

ClusterLink::ClusterLink(Directory* directory, std::string secret, double ticketSeconds, std::string region)
    : _directory(directory), _region(std::move(region)) {
  if (_directory) _tickets = std::make_unique<TicketBook>(std::move(secret), _directory->NodeName(), ticketSeconds);
}

doz::Result<void> ClusterLink::Take(std::span<const uint8_t> ticket, Kind operation, const std::string& room,
                                    std::span<const uint8_t> clientKey, double now) {
  auto refuse = [&](std::string why) -> doz::Result<void> {
    ++_counts.ticketsRefused;
    return doz::Failure(std::move(why));
  };
  if (!_tickets) return refuse("this node serves alone");
  if (clientKey.empty()) return refuse("its handshake showed no key a node hands out");
  auto taken = _tickets->Redeem(ticket, operation, room, clientKey, now);
  if (!taken) return refuse(taken.Error());
  ++_counts.ticketsTaken;
  return doz::Success();
}

doz::Result<Bytes> ClusterLink::Issue(Kind operation, const std::string& node, const std::string& room,
                                      std::span<const uint8_t> clientKey, double now) {
  if (!_tickets) return doz::Failure("this node serves alone");
  auto ticket = _tickets->Issue(operation, node, room, clientKey, now);
  if (!ticket) return ticket;
  (operation == Kind::CreateRoom ? _counts.redirectsCreate
   : operation == Kind::JoinRoom ? _counts.redirectsJoin
                                 : _counts.redirectsRandom)++;
  return ticket;
}

// The least-loaded node of the region, when it is clearly less loaded. Loads
// are compared as one read of the directory found them (this node's own
// included), so that every node judges on the same, equally old figures; the
// creates sent to a node since its load was published count as full rooms on
// it, so that a burst does not all go to one.
const DirectoryNode* ClusterLink::BalanceTarget(bool full, uint64_t margin, uint8_t maxPlayersPerRoom) {
  const DirectoryNode* self = _directory->Self();
  if (!self && !full) return nullptr;
  auto estimate = [&](const DirectoryNode& n) {
    auto sent = _balancedTo.find(n.name);
    // Counted until the node's published load moves: then it holds them.
    if (sent == _balancedTo.end() || sent->second.first != n.Load()) return n.Load();
    return n.Load() + sent->second.second * maxPlayersPerRoom;
  };
  const DirectoryNode* best = nullptr;
  for (const DirectoryNode& n : _directory->OtherNodes())
    if (n.region == _region && !n.Full() && (!best || estimate(n) < estimate(*best))) best = &n;
  if (!best || (!full && self->Load() < estimate(*best) + margin)) return nullptr;
  auto& sent = _balancedTo[best->name];
  if (sent.first != best->Load()) sent = {best->Load(), 0};
  ++sent.second;
  return best;
}

DirectoryRoom ClusterLink::RecordOf(const Room& room) const {
  return DirectoryRoom{room.name,
                       _directory->NodeName(),
                       {},
                       static_cast<int32_t>(room.PlayerCount()),
                       room.options.maxPlayers,
                       room.options.isOpen,
                       room.options.isVisible,
                       room.properties,
                       room.createdMs};
}

void ClusterLink::PutNode(size_t rooms, size_t maxRooms, size_t players, size_t connections, double now) {
  if (now - _lastNodePut < 0.25) return;
  _lastNodePut = now;
  DirectoryNode self{_directory->NodeName(), {}, _region, rooms, maxRooms, players, connections};
  if (self.rooms == _lastNode.rooms && self.players == _lastNode.players && self.connections == _lastNode.connections &&
      !_lastNode.name.empty())
    return;
  _lastNode = self;
  _directory->PutNode(self);
}

}  // namespace rooms
