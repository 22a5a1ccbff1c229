#pragma once
// The lobby directory of the shards of one node process (`dozivaduv-roomd
// --threads N`): each shard is a node of its own, with its own socket, core
// and rooms, and the shards share this directory in memory as nodes share the
// one in Redis. A room lives on one shard; the lobby lists every shard's
// rooms, names are unique across them, and a client that wants a room of
// another shard is sent there with a redirect ticket, as between nodes.
//
// The hub holds the records under one lock; each shard's handle copies the
// other shards' view at most every `refreshSeconds`, on its own loop, so a
// shard's passes never wait for another's. Claims and look-ups are answered
// at once and handed back in the shard's next Poll(), as the store's are.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rooms/Directory.h"

namespace rooms {

class LocalDirectory {
 public:
  // One shard's view of the hub.
  class Shard;

  explicit LocalDirectory(std::string region, double refreshSeconds = 0.1);
  ~LocalDirectory();
  LocalDirectory(const LocalDirectory&) = delete;
  LocalDirectory& operator=(const LocalDirectory&) = delete;

  // A shard named `node`; the hub outlives its shards. Its rooms are listed
  // once its address is known.
  std::unique_ptr<Directory> AddShard(std::string node);
  // Where clients reach the shard (HOST:PORT), known once it is bound.
  void Advertise(const std::string& node, std::string address);

 private:
  struct Record {
    DirectoryRoom room;  // its name always set
  };
  const std::string& AddressOf(const std::string& node) const;  // under the lock
  std::string _region;
  double _refreshSeconds;
  mutable std::mutex _mutex;
  uint64_t _version = 0;  // moves with every change, so a shard copies only what changed
  std::map<std::string, DirectoryNode> _nodes;
  std::map<std::string, Record> _rooms;
};

}  // namespace rooms
