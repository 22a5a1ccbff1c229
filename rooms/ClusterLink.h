#pragma once
// A node's part in a cluster: the lobby directory it shares with the other
// nodes (this node's load and rooms published, names claimed while a create
// waits, where a create is better made) and the redirect tickets it hands a
// client sent to another node and takes from one sent here. Without a
// directory the node serves alone: no ticket is issued or taken.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "common/Result.h"
#include "rooms/Directory.h"
#include "rooms/Protocol.h"
#include "rooms/Room.h"
#include "rooms/Ticket.h"

namespace rooms {

struct ClusterCounts {
  uint64_t redirectsCreate = 0, redirectsJoin = 0, redirectsRandom = 0;
  uint64_t ticketsTaken = 0, ticketsRefused = 0;
  uint64_t namesTaken = 0;
};

class ClusterLink {
 public:
  // `directory` outlives the link (null: the node serves alone).
  ClusterLink(Directory* directory, std::string secret, double ticketSeconds, std::string region);

  bool Active() const { return _directory != nullptr; }
  Directory& directory() const { return *_directory; }
  const ClusterCounts& Counts() const { return _counts; }
  ClusterCounts& Counts() { return _counts; }

  // --- tickets (`now`: wall-clock seconds, which nodes share) ---
  // Takes the ticket of a client that showed `clientKey`; a failure says why.
  doz::Result<void> Take(std::span<const uint8_t> ticket, Kind operation, const std::string& room,
                         std::span<const uint8_t> clientKey, double now);
  // A ticket for `node`, counted as a redirect of `operation`.
  doz::Result<Bytes> Issue(Kind operation, const std::string& node, const std::string& room,
                           std::span<const uint8_t> clientKey, double now);

  // --- names a create claims in the directory meanwhile ---
  bool Claiming(const std::string& name) const { return _claiming.count(name) != 0; }
  size_t ClaimingCount() const { return _claiming.size(); }
  void BeginClaim(const std::string& name) { _claiming.insert(name); }
  void EndClaim(const std::string& name) { _claiming.erase(name); }

  // Where a create should go instead of here (see the source), or null.
  // `full`: this node has no room left for it.
  const DirectoryNode* BalanceTarget(bool full, uint64_t margin, uint8_t maxPlayersPerRoom);

  // --- publishing ---
  DirectoryRoom RecordOf(const Room& room) const;
  // This node's load, at most four times a second and only when it moved (`now`: the node's clock).
  void PutNode(size_t rooms, size_t maxRooms, size_t players, size_t connections, double now);

 private:
  Directory* _directory;
  std::string _region;
  std::unique_ptr<TicketBook> _tickets;
  ClusterCounts _counts;
  std::set<std::string> _claiming;
  // Creates sent to each node since its published load was (that load, how many).
  std::map<std::string, std::pair<uint64_t, uint64_t>> _balancedTo;
  double _lastNodePut = -1e300;
  DirectoryNode _lastNode;
};

}  // namespace rooms
