#pragma once
// The lobby directory that several nodes of the room service share: what a
// node publishes of itself and its rooms, and what it reads of the others.
// Without one a node serves alone. Every call is made on the server loop and
// returns at once; answers come back through Poll(), on the loop as well.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rooms/Value.h"

namespace rooms {

// One room as the directory holds it.
struct DirectoryRoom {
  std::string name;  // a hidden room's name is its key: read back, it stays empty unless asked for by name
  std::string node;
  std::string address;  // HOST:PORT of its node
  int32_t players = 0;
  int32_t maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  PropertyTable properties;  // lobby-visible
  uint64_t createdMs = 0;    // wall clock, for the oldest-first order of random joins
  bool operator==(const DirectoryRoom&) const = default;
};

// One node: where it listens and how busy it is.
struct DirectoryNode {
  std::string name;
  std::string address;
  std::string region;
  uint64_t rooms = 0;
  uint64_t maxRooms = 0;
  uint64_t players = 0;
  uint64_t connections = 0;
  // What create balancing compares: the node's connections.
  uint64_t Load() const { return connections; }
  bool Full() const { return maxRooms > 0 && rooms >= maxRooms; }
  bool operator==(const DirectoryNode&) const = default;
};

enum class ClaimResult {
  Granted,      // the name is this node's now
  Taken,        // another node holds a room of that name
  Unavailable,  // the directory cannot be reached: no name is given out meanwhile
};

// A room of this node whose name the directory holds for another node: made
// on both while one of them could not reach the store (its record expired
// meanwhile). The directory's holder keeps the name; this node ends its room.
struct DirectoryConflict {
  std::string name;
  std::string holder;  // the node the directory holds the name for
};

// The directory's counters for the metrics endpoint.
struct DirectoryStats {
  bool connected = false;
  uint64_t connects = 0;    // times the store was (re)reached
  uint64_t failures = 0;    // commands or connections that failed
  uint64_t skipped = 0;     // records read back that were malformed or foreign
  uint64_t conflicts = 0;   // own rooms whose name another node took while the store was away
  uint64_t otherNodes = 0;  // live, reachable nodes besides this one
  uint64_t unreachableNodes = 0;
  uint64_t otherRooms = 0;  // visible rooms on the other nodes
};

class Directory {
 public:
  virtual ~Directory() = default;
  virtual const std::string& NodeName() const = 0;
  virtual const std::string& Region() const = 0;

  // This node's state; published by the directory's heartbeat.
  virtual void PutNode(const DirectoryNode& self) = 0;
  // A room of this node was created or changed (its name is always set here).
  virtual void PutRoom(const DirectoryRoom& room) = 0;
  virtual void DropRoom(const std::string& name) = 0;
  // Makes the name this node's across the service unless another node has it.
  virtual void Claim(const DirectoryRoom& room, std::function<void(ClaimResult)> done) = 0;
  // The room of that exact name on another live node, hidden or not; none
  // when there is no such room (or it is this node's own).
  virtual void Find(const std::string& name, std::function<void(std::optional<DirectoryRoom>)> done) = 0;

  // Runs the answers that came in. True when the view of the other nodes changed.
  virtual bool Poll() = 0;
  // The store is not known to be away: a name can be claimed or looked up
  // across the service (before the first attempt to reach it, the claim waits for that).
  virtual bool Reachable() const = 0;
  // The conflicts found since the last call (see DirectoryConflict).
  virtual std::vector<DirectoryConflict> TakeConflicts() = 0;
  // The other live nodes' visible rooms and the nodes themselves, as last read.
  virtual const std::vector<DirectoryRoom>& OtherRooms() const = 0;
  virtual const std::vector<DirectoryNode>& OtherNodes() const = 0;
  // This node as the same read found it (its load as the others see it); null before the first read.
  virtual const DirectoryNode* Self() const = 0;
  virtual DirectoryStats Stats() const = 0;
};

}  // namespace rooms
