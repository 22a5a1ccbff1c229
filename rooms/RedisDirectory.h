#pragma once
// The lobby directory in Redis (through hiredis). One worker thread does all
// the store's I/O, so the server loop never waits for it: the loop hands over
// what changed and takes answers and a fresh view of the other nodes in Poll().
//
// Keys: "dozivaduv:node:NAME" (a hash: address, region, rooms, players,
// connections, its owner) and "dozivaduv:room:HASH" per room, HASH being the
// keyed hash of the room's name with the cluster secret (a hash: node,
// owner, players, maximum, flags, creation time, and for a visible room its
// name and lobby properties). A hidden room's name (its key) is never stored.
// Each record carries its owner, "NODE/INCARNATION", and a time-to-live that
// the worker's heartbeat renews: a node that dies leaves within the TTL, and
// one that restarts under the same name removes what its last run left.
// A second thread checks that each other node answers at the address it
// advertises; the rooms of a node that does not are left out.
//
// Duplicates: a node that could not reach the store for longer than the TTL
// lost its records, and another node may have claimed one of its names
// meanwhile. When it is back, the store's holder keeps the name (one rule, the
// same on every node): the other node hears it as a conflict, ends its room
// and leaves a notice in "dozivaduv:conflicts:HOLDER" that the holder logs.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>

#include "common/Result.h"
#include "rooms/Directory.h"
#include "rooms/Log.h"

namespace rooms {

struct RedisAddress {
  std::string host = "127.0.0.1";
  uint16_t port = 6379;
  int db = 0;
};
// "redis://HOST[:PORT][/DB]"; a failure says what is wrong (never echoing credentials).
doz::Result<RedisAddress> ParseRedisUrl(const std::string& url);
// A node name: 1 to 64 of letters, digits, '.', '-' and '_'.
bool IsValidNodeName(const std::string& name);

struct RedisDirectoryConfig {
  RedisAddress redis;
  std::string node;
  std::string advertise;  // HOST:PORT where clients reach this node
  std::string region = "eu";
  std::string secret;
  // Records live this long without a heartbeat (renewed three times per TTL).
  double ttlSeconds = 3;
  // How often the other nodes and their rooms are read.
  double refreshSeconds = 0.5;
  // How often another node's address is checked again.
  double probeSeconds = 5;
  double probeTimeoutSeconds = 1.5;
  // Each command's bound; a store slower than this counts as unreachable.
  double commandTimeoutSeconds = 1;
  // The wait before reaching the store again doubles from the first to the last.
  double retryFirstSeconds = 0.2;
  double retryLastSeconds = 5;
  LogFn log;
};

class RedisDirectory : public Directory {
 public:
  explicit RedisDirectory(RedisDirectoryConfig config);
  // Stops the threads; the node's records are removed when the store can be reached.
  ~RedisDirectory() override;
  RedisDirectory(const RedisDirectory&) = delete;
  RedisDirectory& operator=(const RedisDirectory&) = delete;

  // Starts the threads; the store need not be reachable yet. `advertise`,
  // when given, is the address clients reach this node at (known once it is bound).
  doz::Result<void> Start(std::string advertise = {});

  const std::string& NodeName() const override { return _config.node; }
  const std::string& Region() const override { return _config.region; }
  void PutNode(const DirectoryNode& self) override;
  void PutRoom(const DirectoryRoom& room) override;
  void DropRoom(const std::string& name) override;
  void Claim(const DirectoryRoom& room, std::function<void(ClaimResult)> done) override;
  void Find(const std::string& name, std::function<void(std::optional<DirectoryRoom>)> done) override;
  bool Poll() override;
  bool Reachable() const override;
  std::vector<DirectoryConflict> TakeConflicts() override;
  const std::vector<DirectoryRoom>& OtherRooms() const override { return _rooms; }
  const std::vector<DirectoryNode>& OtherNodes() const override { return _nodes; }
  const DirectoryNode* Self() const override { return _selfRead ? &*_selfRead : nullptr; }
  DirectoryStats Stats() const override;

  // The key of a room's record (the keyed hash of its name).
  static std::string RoomKey(const std::string& secret, const std::string& name);

 private:
  struct Job {
    enum Type { Put, Drop, Claim, Find } type;
    DirectoryRoom room;  // Put, Claim; the name alone for Drop and Find
    uint64_t id = 0;     // Claim, Find
  };
  struct Outcome {
    uint64_t id;
    std::variant<ClaimResult, std::optional<DirectoryRoom>> result;
  };
  struct View {
    uint64_t version = 0;
    std::vector<DirectoryRoom> rooms;
    std::vector<DirectoryNode> nodes;
    std::optional<DirectoryNode> self;
  };
  struct Peer {  // another node as the worker last read it
    DirectoryNode node;
    std::string owner;
    bool reachable = false;
    bool probed = false;
    double nextProbe = 0;
  };
  class Store;

  void Run();
  void Probe();
  void Post(Job job);
  void Answer(uint64_t id, std::variant<ClaimResult, std::optional<DirectoryRoom>> result);
  void Log(LogLevel level, const std::string& text) const;

  // Worker side.
  bool Connect(Store& store);
  void Lost(Store& store, const std::string& why);
  bool Process(Store& store, std::deque<Job>& jobs);
  bool Heartbeat(Store& store);
  bool Refresh(Store& store);
  bool PutRecord(Store& store, const DirectoryRoom& room, bool claim, int& outcome);
  void Conflict(Store& store, const std::string& key);
  void HeardOfConflicts(const std::vector<std::string>& notices);
  std::vector<std::string> RoomFields(const DirectoryRoom& room) const;
  std::optional<DirectoryRoom> ParseRoom(const std::string& key, const std::vector<std::string>& flat,
                                         const std::string& askedName);
  void Skip(const std::string& key, const std::string& why);

  RedisDirectoryConfig _config;
  std::string _owner;  // NODE/INCARNATION

  std::thread _worker, _prober;
  mutable std::mutex _mutex;
  std::condition_variable _wake;
  bool _stop = false;
  std::deque<Job> _jobs;
  std::deque<Outcome> _answers;
  std::shared_ptr<const View> _view;
  DirectoryNode _self;
  bool _selfChanged = false;
  std::map<std::string, Peer> _peers;  // guarded by _mutex: the prober reads and marks them
  DirectoryStats _stats;
  // Set once an attempt to reach the store failed, cleared when it is reached: before the first
  // attempt a claim waits for it instead of being refused.
  bool _unreachable = false;
  std::vector<DirectoryConflict> _conflicts;

  // Worker only.
  std::unordered_map<std::string, DirectoryRoom> _mine;  // by record key
  std::map<std::string, std::string> _skippedLogged;     // record key -> the fault last told
  double _lastRefreshOk = -1e300;

  // Loop only.
  uint64_t _nextId = 1;
  std::unordered_map<uint64_t, std::function<void(ClaimResult)>> _claims;
  std::unordered_map<uint64_t, std::function<void(std::optional<DirectoryRoom>)>> _finds;
  uint64_t _viewVersion = 0;
  std::vector<DirectoryRoom> _rooms;
  std::vector<DirectoryNode> _nodes;
  std::optional<DirectoryNode> _selfRead;
};

}  // namespace rooms
