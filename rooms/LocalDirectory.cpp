/*
 * Lets several nodes in one process see each other's rooms through a shared in-memory hub. Each
 * shard writes its node and rooms into the hub's maps under the hub's mutex and raises `_version`;
 * Poll compares that number with the one it last read and copies the other nodes' entries into the
 * shard's own lists, which the accessors return without locking. Claim and Find look at the hub at
 * once, but their answers wait for the next Poll. Shards hold a reference to the hub and lock it
 * when destroyed, so the hub must outlive them.
 */
#include "rooms/LocalDirectory.h"

#include <chrono>
#include <optional>

namespace rooms {

namespace {
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// One node's view of the hub. Its answers and copied lists have no lock of their own, so a single
// shard must not be used from two threads at once.
class LocalDirectory::Shard : public Directory {
 public:
  Shard(LocalDirectory& hub, std::string node) : _hub(hub), _node(std::move(node)) {
    std::lock_guard lock(_hub._mutex);
    DirectoryNode& n = _hub._nodes[_node];
    n.name = _node;
    n.region = _hub._region;
    ++_hub._version;
  }
  ~Shard() override {
    std::lock_guard lock(_hub._mutex);
    _hub._nodes.erase(_node);
    std::erase_if(_hub._rooms, [&](const auto& entry) { return entry.second.room.node == _node; });
    ++_hub._version;
  }

  const std::string& NodeName() const override { return _node; }
  const std::string& Region() const override { return _hub._region; }

  void PutNode(const DirectoryNode& self) override {
    std::lock_guard lock(_hub._mutex);
    DirectoryNode& n = _hub._nodes[_node];
    // The address is set through Advertise alone: it is saved before the whole record is
    // overwritten and then put back, so whatever address `self` carries is ignored.
    std::string address = std::move(n.address);
    n = self;
    n.name = _node;
    n.address = std::move(address);
    n.region = _hub._region;
    ++_hub._version;
  }
  void PutRoom(const DirectoryRoom& room) override {
    std::lock_guard lock(_hub._mutex);
    auto it = _hub._rooms.find(room.name);
    // A name another shard holds stays its own (a claim decides who has it).
    if (it != _hub._rooms.end() && it->second.room.node != _node) return;
    Record& r = _hub._rooms[room.name];
    r.room = room;
    r.room.node = _node;
    // Empty until the node is advertised; Advertise later fills it into rooms already stored.
    r.room.address = _hub.AddressOf(_node);
    ++_hub._version;
  }
  void DropRoom(const std::string& name) override {
    std::lock_guard lock(_hub._mutex);
    auto it = _hub._rooms.find(name);
    if (it == _hub._rooms.end() || it->second.room.node != _node) return;
    _hub._rooms.erase(it);
    ++_hub._version;
  }
  void Claim(const DirectoryRoom& room, std::function<void(ClaimResult)> done) override {
    ClaimResult result = ClaimResult::Granted;
    {
      // Check and insert share one lock, so of two shards claiming a name the first is granted and
      // the second finds it taken. Claiming a name this node already holds is granted again and
      // refreshes its record.
      std::lock_guard lock(_hub._mutex);
      auto it = _hub._rooms.find(room.name);
      if (it != _hub._rooms.end() && it->second.room.node != _node) {
        result = ClaimResult::Taken;
      } else {
        Record& r = _hub._rooms[room.name];
        r.room = room;
        r.room.node = _node;
        r.room.address = _hub.AddressOf(_node);
        ++_hub._version;
      }
    }
    // Queued, not called here, so the callback runs from Poll with the mutex released and may use
    // the directory itself.
    _answers.push_back([done = std::move(done), result] { done(result); });
  }
  void Find(const std::string& name, std::function<void(std::optional<DirectoryRoom>)> done) override {
    std::optional<DirectoryRoom> found;
    {
      std::lock_guard lock(_hub._mutex);
      auto it = _hub._rooms.find(name);
      // This node's own rooms count as not found. A hidden room is returned whole, unlike in the
      // lists Poll builds.
      if (it != _hub._rooms.end() && it->second.room.node != _node && _hub._nodes.count(it->second.room.node))
        found = it->second.room;
    }
    _answers.push_back([done = std::move(done), found = std::move(found)]() mutable { done(std::move(found)); });
  }

  bool Poll() override {
    // An answer may ask again: those wait for the next poll.
    std::vector<std::function<void()>> answers;
    answers.swap(_answers);
    for (auto& answer : answers) answer();
    double now = SteadySeconds();
    // Answers go out on every poll, while the lists are re-read at most once per refresh interval.
    if (now - _lastRead < _hub._refreshSeconds) return false;
    _lastRead = now;
    std::lock_guard lock(_hub._mutex);
    // With no write since the last read, the copying below is skipped.
    if (_readVersion == _hub._version && _self) return false;
    _readVersion = _hub._version;
    std::vector<DirectoryRoom> rooms;
    std::vector<DirectoryNode> nodes;
    for (const auto& [name, node] : _hub._nodes) {
      if (name == _node)
        _self = node;
      else if (!node.address.empty())
        nodes.push_back(node);
    }
    for (const auto& [name, record] : _hub._rooms) {
      // A room whose node has no address yet is left out, as are such nodes above.
      if (record.room.node == _node || record.room.address.empty()) continue;
      DirectoryRoom r = record.room;
      // A hidden room is found by its name only, never listed with it.
      if (!r.isVisible) {
        r.name.clear();
        r.properties.clear();
      }
      rooms.push_back(std::move(r));
    }
    // This shard's own writes raise the version too, so the lists are compared to report only
    // changes among the others.
    bool changed = rooms != _rooms || nodes != _nodes;
    _rooms = std::move(rooms);
    _nodes = std::move(nodes);
    return changed;
  }
  bool Reachable() const override { return true; }
  // Shards of one process never lose the hub: no name is ever held twice.
  std::vector<DirectoryConflict> TakeConflicts() override { return {}; }
  const std::vector<DirectoryRoom>& OtherRooms() const override { return _rooms; }
  const std::vector<DirectoryNode>& OtherNodes() const override { return _nodes; }
  // Null until a poll has read the hub for the first time.
  const DirectoryNode* Self() const override { return _self ? &*_self : nullptr; }
  DirectoryStats Stats() const override {
    DirectoryStats s;
    s.connected = true;
    s.connects = 1;
    s.otherNodes = _nodes.size();
    for (const DirectoryRoom& r : _rooms) s.otherRooms += r.isVisible ? 1 : 0;
    return s;
  }

 private:
  LocalDirectory& _hub;
  std::string _node;
  std::vector<std::function<void()>> _answers;
  // Far enough in the past that the first poll does not wait for the refresh interval.
  double _lastRead = -1e9;
  uint64_t _readVersion = ~uint64_t{0};
  std::vector<DirectoryRoom> _rooms;
  std::vector<DirectoryNode> _nodes;
  std::optional<DirectoryNode> _self;
};

LocalDirectory::LocalDirectory(std::string region, double refreshSeconds)
    : _region(std::move(region)), _refreshSeconds(refreshSeconds) {}

LocalDirectory::~LocalDirectory() = default;

std::unique_ptr<Directory> LocalDirectory::AddShard(std::string node) {
  return std::make_unique<Shard>(*this, std::move(node));
}

void LocalDirectory::Advertise(const std::string& node, std::string address) {
  std::lock_guard lock(_mutex);
  auto it = _nodes.find(node);
  // An unknown node is ignored, so its shard must be added before it is advertised.
  if (it == _nodes.end()) return;
  it->second.address = address;
  for (auto& [name, record] : _rooms)
    if (record.room.node == node) record.room.address = address;
  ++_version;
}

// Call with the mutex held, and copy the result before releasing it: the reference points into
// `_nodes`.
const std::string& LocalDirectory::AddressOf(const std::string& node) const {
  static const std::string kNone;
  auto it = _nodes.find(node);
  return it == _nodes.end() ? kNone : it->second.address;
}

}  // namespace rooms
