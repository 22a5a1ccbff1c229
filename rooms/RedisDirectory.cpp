/*
 * Shares this node's record and rooms with other nodes through Redis and keeps a copy of theirs.
 * The calling side queues jobs under _mutex; the Run thread alone uses the connection, holds the
 * rooms to renew in _mine, and leaves answers and a new View that Poll picks up, so callbacks run
 * on Poll's thread. The Probe thread connects to the other nodes' addresses, and a room is handed
 * out only while its node has answered there. Records expire unless heartbeats renew them, so a
 * node that dies fades from the directory.
 */
#include "rooms/RedisDirectory.h"

#include <fmt/format.h>
#include <hiredis/hiredis.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <set>

#include "rooms/Client.h"
#include "rooms/Codec.h"
#include "rooms/EnetTransport.h"
#include "rooms/Hmac.h"
#include "rooms/LogText.h"
#include "rooms/OsRandom.h"

namespace rooms {

namespace {

constexpr char kNodePrefix[] = "dozivaduv:node:";
constexpr char kRoomPrefix[] = "dozivaduv:room:";
constexpr char kConflictPrefix[] = "dozivaduv:conflicts:";
constexpr char kRecordVersion[] = "1";

// Writes a record unless another node owns it. A record of this node's name
// but another incarnation is a leftover of an earlier run: it is replaced.
// Returns 1 written, 0 owned by another node, -1 not a record of ours at all.
constexpr char kPutScript[] = R"lua(
local t = redis.call('TYPE', KEYS[1])['ok']
if t ~= 'none' then
  if t ~= 'hash' then return -1 end
  local owner = redis.call('HGET', KEYS[1], 'owner')
  if not owner then return -1 end
  if owner ~= ARGV[1] and redis.call('HGET', KEYS[1], 'node') ~= ARGV[3] then return 0 end
  redis.call('DEL', KEYS[1])
end
redis.call('HSET', KEYS[1], 'owner', ARGV[1], unpack(ARGV, 4))
redis.call('PEXPIRE', KEYS[1], ARGV[2])
return 1
)lua";

// Removes a record only when it is this owner's.
constexpr char kDropScript[] = R"lua(
if redis.call('TYPE', KEYS[1])['ok'] ~= 'hash' then return 0 end
if redis.call('HGET', KEYS[1], 'owner') ~= ARGV[1] then return 0 end
return redis.call('DEL', KEYS[1])
)lua";

// Removes a record that an earlier run of this node left (owner "NODE/..." but not this run).
constexpr char kStaleScript[] = R"lua(
if redis.call('TYPE', KEYS[1])['ok'] ~= 'hash' then return 0 end
if redis.call('HGET', KEYS[1], 'node') ~= ARGV[1] then return 0 end
local owner = redis.call('HGET', KEYS[1], 'owner')
if not owner or owner == ARGV[2] or string.sub(owner, 1, #ARGV[1] + 1) ~= ARGV[1] .. '/' then return 0 end
return redis.call('DEL', KEYS[1])
)lua";

// Steady rather than wall clock, so a change of the system time moves no deadline. The value means
// nothing outside this process; expiry in the store is given as a duration instead.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// 2.5 seconds become tv_sec 2 and tv_usec 500000.
timeval TimeOf(double seconds) {
  timeval tv;
  tv.tv_sec = static_cast<time_t>(seconds);
  tv.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(tv.tv_sec)) * 1e6);
  return tv;
}

// The whole text must be one number that fits T: "12x" stops short of the end, an empty text has
// no digits, and 70000 does not fit a uint16_t; all three give false.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

std::string Hex(const Bytes& bytes) { return ToHex(bytes); }

// "0aff" gives the bytes 10 and 255. An odd length or a character that is no hex digit gives
// false, and out may then hold the bytes before it. Empty text gives empty bytes and true.
bool Unhex(const std::string& text, Bytes& out) {
  if (text.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    uint8_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + i + 2, v, 16);
    if (ec != std::errc() || ptr != text.data() + i + 2) return false;
    out.push_back(v);
  }
  return true;
}

Bytes EncodeProperties(const PropertyTable& props) {
  Bytes out;
  ByteWriter w(out);
  w.U32(static_cast<uint32_t>(props.size()));
  for (auto& [k, v] : props) {
    w.Str(k);
    WriteValue(w, v);
  }
  return out;
}

doz::Result<PropertyTable> DecodeProperties(const Bytes& bytes) {
  Limits limits;
  ByteReader r(bytes, limits);
  PropertyTable props;
  uint32_t n = r.Count(limits.maxProperties, "property", 5);
  for (uint32_t i = 0; i < n && r.Ok(); ++i) {
    std::string key = r.Str();
    Value v = ReadValue(r);
    if (r.Ok()) props[std::move(key)] = std::move(v);
  }
  if (r.Ok() && !r.AtEnd()) r.Fail("trailing bytes");
  if (!r.Ok()) return doz::Failure(r.Error());
  return props;
}

std::map<std::string, std::string> Fields(const std::vector<std::string>& flat) {
  std::map<std::string, std::string> out;
  for (size_t i = 0; i + 1 < flat.size(); i += 2) out[flat[i]] = flat[i + 1];
  return out;
}

}  // namespace

// ---------------------------------------------------------------- the connection

// One hiredis connection, used by the worker alone.
class RedisDirectory::Store {
 public:
  struct Reply {
    int type = REDIS_REPLY_NIL;
    std::string str;
    long long integer = 0;
    std::vector<Reply> elements;
    bool IsError() const { return type == REDIS_REPLY_ERROR; }
    std::vector<std::string> Strings() const {
      std::vector<std::string> out;
      for (const Reply& e : elements) out.push_back(e.str);
      return out;
    }
  };

  ~Store() { Close(); }
  bool Up() const { return _ctx != nullptr; }
  void Close() {
    if (_ctx) redisFree(_ctx);
    _ctx = nullptr;
  }
  doz::Result<void> Open(const RedisAddress& address, double timeoutSeconds) {
    Close();
    redisContext* ctx = redisConnectWithTimeout(address.host.c_str(), address.port, TimeOf(timeoutSeconds));
    if (!ctx) return doz::Failure("out of memory");
    // hiredis reports a failed connect through a context with err set; it must still be freed, and
    // its text copied before that.
    if (ctx->err) {
      std::string why = ctx->errstr;
      redisFree(ctx);
      return doz::Failure(why);
    }
    // The timeout above covers connecting alone; this one bounds the wait for answers, without
    // which a silent store could hold the worker, and the destructor that joins it, for good.
    redisSetTimeout(ctx, TimeOf(timeoutSeconds));
    _ctx = ctx;
    if (address.db != 0) {
      auto selected = Command({"SELECT", std::to_string(address.db)});
      if (!selected) return doz::Failure(selected.Error());
    }
    // SCRIPT LOAD answers with the hash that EVALSHA needs. Loading at each Open also serves a
    // store that restarted and lost its scripts.
    for (auto [script, sha] : {std::pair{kPutScript, &putSha}, {kDropScript, &dropSha}, {kStaleScript, &staleSha}}) {
      auto loaded = Command({"SCRIPT", "LOAD", script});
      if (!loaded) return doz::Failure(loaded.Error());
      *sha = loaded->str;
    }
    return doz::Success();
  }
  doz::Result<Reply> Command(const std::vector<std::string>& args) {
    auto replies = Pipeline({args});
    if (!replies) return doz::Failure(replies.Error());
    Reply r = std::move(replies->front());
    if (r.IsError()) return doz::Failure(r.str);
    return r;
  }
  // Sends every command, then reads every answer: one round trip for all.
  // A failure means the connection is lost (it is closed); an error reply of
  // one command is in its Reply.
  doz::Result<std::vector<Reply>> Pipeline(const std::vector<std::vector<std::string>>& commands) {
    if (!_ctx) return doz::Failure("not connected");
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const auto& c : commands) {
      argv.clear();
      lengths.clear();
      for (const std::string& a : c) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
      }
      // Only formats the command into the output buffer, so argv can be refilled; the first
      // redisGetReply sends the lot. With no commands nothing is sent and the result is empty.
      redisAppendCommandArgv(_ctx, static_cast<int>(argv.size()), argv.data(), lengths.data());
    }
    std::vector<Reply> out;
    out.reserve(commands.size());
    for (size_t i = 0; i < commands.size(); ++i) {
      void* raw = nullptr;
      if (redisGetReply(_ctx, &raw) != REDIS_OK || !raw) {
        std::string why = _ctx->errstr[0] ? _ctx->errstr : "the connection was lost";
        Close();
        return doz::Failure(why);
      }
      auto* reply = static_cast<redisReply*>(raw);
      out.push_back(Convert(reply));
      freeReplyObject(reply);
    }
    // A script the server forgot (it restarted under us): start over on a new connection.
    for (const Reply& r : out)
      if (r.IsError() && r.str.rfind("NOSCRIPT", 0) == 0) {
        // Looked for only after all the answers are read. Closing makes Run open the store again,
        // and Open loads the scripts.
        Close();
        return doz::Failure("the store forgot its scripts");
      }
    return out;
  }
  // Every key that starts with `prefix`.
  doz::Result<std::vector<std::string>> Keys(const std::string& prefix) {
    // SCAN may name a key more than once, so a set gathers them.
    std::set<std::string> keys;
    std::string cursor = "0";
    do {
      auto page = Command({"SCAN", cursor, "MATCH", prefix + "*", "COUNT", "500"});
      if (!page) return doz::Failure(page.Error());
      if (page->elements.size() != 2) return doz::Failure("an unexpected SCAN answer");
      cursor = page->elements[0].str;
      for (const Reply& k : page->elements[1].elements) keys.insert(k.str);
    } while (cursor != "0");
    return std::vector<std::string>(keys.begin(), keys.end());
  }

  std::string putSha, dropSha, staleSha;

 private:
  static Reply Convert(const redisReply* r) {
    Reply out;
    out.type = r->type;
    out.integer = r->integer;
    if (r->str) out.str.assign(r->str, r->len);
    for (size_t i = 0; i < r->elements; ++i) out.elements.push_back(Convert(r->element[i]));
    return out;
  }
  redisContext* _ctx = nullptr;
};

// ---------------------------------------------------------------- names and keys

doz::Result<RedisAddress> ParseRedisUrl(const std::string& url) {
  constexpr std::string_view kScheme = "redis://";
  if (url.rfind(kScheme, 0) != 0) return doz::Failure("it does not start with redis://");
  std::string rest = url.substr(kScheme.size());
  if (rest.find('@') != std::string::npos)
    return doz::Failure("credentials in the address are not supported (use a store on a private network)");
  RedisAddress a;
  // The text is cut from the right: the database has to go before the port is looked for, or it
  // would be read as part of it. "cache:6380/2" gives db 2, port 6380 and host "cache"; "cache"
  // alone keeps the defaults of RedisAddress for the other two.
  if (auto slash = rest.find('/'); slash != std::string::npos) {
    std::string db = rest.substr(slash + 1);
    rest.resize(slash);
    if (!db.empty() && (!ParseNumber(db, a.db) || a.db < 0 || a.db > 15))
      return doz::Failure("the database is not a number from 0 to 15");
  }
  if (auto colon = rest.rfind(':'); colon != std::string::npos) {
    unsigned port = 0;
    if (!ParseNumber(rest.substr(colon + 1), port) || port == 0 || port > 65535)
      return doz::Failure("the port is not a number from 1 to 65535");
    a.port = static_cast<uint16_t>(port);
    rest.resize(colon);
  }
  if (rest.empty()) return doz::Failure("it names no host");
  a.host = rest;
  return a;
}

// The name goes into store keys, into the owner text "NODE/HEX" and into notices "NODE HASH"; a
// slash or a space in it would break the places that split or compare those.
bool IsValidNodeName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' ||
           ch == '_';
  });
}

// Nodes meet on a room only if they share the secret, as the key is an HMAC of the name under it.
// The store can therefore hold a hidden room without its name being readable there.
std::string RedisDirectory::RoomKey(const std::string& secret, const std::string& name) {
  Digest d = HmacSha256(secret, "room\n" + name);
  return kRoomPrefix + ToHex(d);
}

// ---------------------------------------------------------------- the loop's side

RedisDirectory::RedisDirectory(RedisDirectoryConfig config) : _config(std::move(config)) {}

// _stop is set under the lock so that neither thread can check it and then sleep through the
// notice. The joins wait for a command or probe in progress. Callbacks still waiting in _claims
// and _finds are dropped without being called.
RedisDirectory::~RedisDirectory() {
  {
    std::lock_guard lock(_mutex);
    _stop = true;
  }
  _wake.notify_all();
  if (_worker.joinable()) _worker.join();
  if (_prober.joinable()) _prober.join();
}

// Checks come before the threads, so a failure leaves nothing running. Call it once: assigning to
// a std::thread that is still joinable ends the process.
doz::Result<void> RedisDirectory::Start(std::string advertise) {
  if (!advertise.empty()) _config.advertise = std::move(advertise);
  if (!IsValidNodeName(_config.node))
    return doz::Failure(
        fmt::format("the node name '{}' is not 1 to 64 letters, digits, '.', '-' or '_'", _config.node));
  std::string host;
  uint16_t port = 0;
  if (!ParseHostPort(_config.advertise, host, port))
    return doz::Failure(fmt::format("the advertised address '{}' is not HOST:PORT", _config.advertise));
  if (_config.secret.size() < 16) return doz::Failure("the cluster secret is shorter than 16 bytes");
  uint8_t incarnation[8];
  if (auto r = FillOsRandom(incarnation); !r) return doz::Failure(r.Error());
  // The random part is new for each run, which lets the scripts and ParseRoom tell this run's
  // records from those an earlier run of the same node left.
  _owner = _config.node + "/" + ToHex(incarnation);
  _self.name = _config.node;
  _self.address = _config.advertise;
  _self.region = _config.region;
  _selfChanged = true;
  _worker = std::thread([this] { Run(); });
  _prober = std::thread([this] { Probe(); });
  return doz::Success();
}

// Called from both threads, at times with _mutex held (Lost, Skip, Probe), so the log function
// must not call back into a method that takes the lock, such as Stats or Reachable.
void RedisDirectory::Log(LogLevel level, const std::string& text) const {
  if (_config.log) _config.log(level, text);
}

void RedisDirectory::Post(Job job) {
  {
    std::lock_guard lock(_mutex);
    _jobs.push_back(std::move(job));
  }
  _wake.notify_all();
}

// Only the counts are taken; name, address and region stay as Start set them. The worker is not
// woken, so the new counts go out with the next heartbeat.
void RedisDirectory::PutNode(const DirectoryNode& self) {
  std::lock_guard lock(_mutex);
  _self.rooms = self.rooms;
  _self.maxRooms = self.maxRooms;
  _self.players = self.players;
  _self.connections = self.connections;
  _selfChanged = true;
}

void RedisDirectory::PutRoom(const DirectoryRoom& room) { Post(Job{Job::Put, room}); }

void RedisDirectory::DropRoom(const std::string& name) { Post(Job{Job::Drop, DirectoryRoom{.name = name}}); }

// Only the id crosses to the worker; the callback stays in _claims, which has no lock, so Claim,
// Find and Poll must be called from one thread. The store settles names between nodes: a name this
// node already holds is granted again.
void RedisDirectory::Claim(const DirectoryRoom& room, std::function<void(ClaimResult)> done) {
  uint64_t id = _nextId++;
  _claims[id] = std::move(done);
  Post(Job{Job::Claim, room, id});
}

void RedisDirectory::Find(const std::string& name, std::function<void(std::optional<DirectoryRoom>)> done) {
  uint64_t id = _nextId++;
  _finds[id] = std::move(done);
  Post(Job{Job::Find, DirectoryRoom{.name = name}, id});
}

// Answers are taken under the lock and the callbacks run without it, since a callback may call
// Claim, Find or PutRoom, which lock again.
bool RedisDirectory::Poll() {
  std::deque<Outcome> answers;
  std::shared_ptr<const View> view;
  {
    std::lock_guard lock(_mutex);
    answers.swap(_answers);
    view = _view;
  }
  for (auto& a : answers) {
    if (auto* claim = std::get_if<ClaimResult>(&a.result)) {
      auto it = _claims.find(a.id);
      if (it == _claims.end()) continue;
      // Moved out and erased before the call, because the callback may add to _claims.
      auto done = std::move(it->second);
      _claims.erase(it);
      done(*claim);
    } else {
      auto it = _finds.find(a.id);
      if (it == _finds.end()) continue;
      auto done = std::move(it->second);
      _finds.erase(it);
      done(std::move(std::get<std::optional<DirectoryRoom>>(a.result)));
    }
  }
  // The View behind the pointer is not changed once published, so it is copied without the lock.
  // True means the lists may differ from the ones before.
  if (!view || view->version == _viewVersion) return false;
  _viewVersion = view->version;
  _rooms = view->rooms;
  _nodes = view->nodes;
  _selfRead = view->self;
  return true;
}

bool RedisDirectory::Reachable() const {
  std::lock_guard lock(_mutex);
  return !_unreachable;
}

std::vector<DirectoryConflict> RedisDirectory::TakeConflicts() {
  std::lock_guard lock(_mutex);
  std::vector<DirectoryConflict> out;
  out.swap(_conflicts);
  return out;
}

// This node's room of record `key` has its name held for another node: the
// room is not this node's to publish any more, the loop ends it, and the
// holder is told through its notice list.
void RedisDirectory::Conflict(Store& store, const std::string& key) {
  // The room may be gone already: Process applies all jobs to _mine before it reads the answers,
  // so a put followed by a drop in one batch finds nothing here.
  auto mine = _mine.find(key);
  if (mine == _mine.end()) return;
  DirectoryConflict conflict{mine->second.name, {}};
  _mine.erase(mine);
  // The holder's record may have expired since the put was refused; holder then stays empty and no
  // notice is left.
  if (auto holder = store.Pipeline({{"HGET", key, "node"}});
      holder && (*holder)[0].type == REDIS_REPLY_STRING && IsValidNodeName((*holder)[0].str)) {
    conflict.holder = (*holder)[0].str;
    const std::string notices = kConflictPrefix + conflict.holder;
    (void)store.Pipeline(
        {{"RPUSH", notices, _config.node + " " + key.substr(sizeof kRoomPrefix - 1)}, {"PEXPIRE", notices, "60000"}});
  }
  std::lock_guard lock(_mutex);
  ++_stats.conflicts;
  _conflicts.push_back(std::move(conflict));
}

// Notices "NODE HASH" from nodes that ended their room of a name this node holds.
void RedisDirectory::HeardOfConflicts(const std::vector<std::string>& notices) {
  for (const std::string& notice : notices) {
    size_t space = notice.find(' ');
    std::string node = notice.substr(0, space);
    // The test for npos must come before the cut below, where npos + 1 would wrap to 0 and take
    // the whole notice as the hash.
    if (space == std::string::npos || !IsValidNodeName(node)) continue;
    std::string hash = notice.substr(space + 1);
    auto mine = _mine.find(kRoomPrefix + hash);
    // A hidden room's name is its key: only a visible room is named.
    std::string which = mine != _mine.end() && mine->second.isVisible
                            ? fmt::format("room '{}'", EscapeForLog(mine->second.name))
                            : fmt::format("room record {}", hash.substr(0, 12));
    {
      std::lock_guard lock(_mutex);
      ++_stats.conflicts;
    }
    Log(LogLevel::Warning,
        fmt::format("{}: node '{}' had a room of the same name, made while it could not reach the lobby directory; "
                    "this node keeps the name and '{}' ended its room",
                    which, node, node));
  }
}

DirectoryStats RedisDirectory::Stats() const {
  std::lock_guard lock(_mutex);
  return _stats;
}

void RedisDirectory::Answer(uint64_t id, std::variant<ClaimResult, std::optional<DirectoryRoom>> result) {
  std::lock_guard lock(_mutex);
  _answers.push_back({id, std::move(result)});
}

// ---------------------------------------------------------------- the worker

void RedisDirectory::Run() {
  Store store;
  double wait = _config.retryFirstSeconds;
  double nextTry = 0, nextBeat = 0, nextRefresh = 0;
  bool everUp = false, downTold = false;
  for (;;) {
    std::deque<Job> jobs;
    {
      std::unique_lock lock(_mutex);
      // Connected, the worker sleeps until the next beat or refresh. Otherwise it wakes about
      // twice a second even when the next try is far off, so that the ageing of the view below is
      // noticed. A new job ends either wait.
      double wakeAt = store.Up() ? std::min(nextBeat, nextRefresh) : std::min(nextTry, Now() + 0.5);
      _wake.wait_for(lock, std::chrono::duration<double>(std::max(0.0, wakeAt - Now())),
                     [&] { return _stop || !_jobs.empty(); });
      if (_stop) break;
      jobs.swap(_jobs);
    }
    if (!store.Up() && Now() >= nextTry) {
      if (auto opened = store.Open(_config.redis, _config.commandTimeoutSeconds); opened) {
        wait = _config.retryFirstSeconds;
        // Zero makes both due in this same pass: the heartbeat republishes _mine and the refresh
        // reads the others.
        nextBeat = nextRefresh = 0;
        {
          std::lock_guard lock(_mutex);
          _stats.connected = true;
          _unreachable = false;
          ++_stats.connects;
          _selfChanged = true;
        }
        Log(LogLevel::Info, fmt::format("{} the lobby directory at {}:{}{}", everUp ? "reached" : "joined",
                                        _config.redis.host, _config.redis.port,
                                        everUp ? fmt::format(" again; republishing {} room(s)", _mine.size()) : ""));
        everUp = true;
        downTold = false;
      } else {
        std::lock_guard lock(_mutex);
        ++_stats.failures;
        _unreachable = true;
        if (!downTold)
          Log(LogLevel::Warning,
              fmt::format("cannot reach the lobby directory at {}:{} ({}); this node serves its own rooms and "
                          "keeps trying",
                          _config.redis.host, _config.redis.port, opened.Error()));
        downTold = true;
        nextTry = Now() + wait;
        // With a first wait of 1 and a last of 30 the tries are 1, 2, 4, 8, 16 and then 30 seconds
        // apart; a successful Open starts over.
        wait = std::min(_config.retryLastSeconds, wait * 2);
      }
    }
    // On false, Process has already answered the jobs and Lost has logged the loss, hence
    // downTold, which keeps the failed tries that follow quiet.
    if (store.Up() && !Process(store, jobs)) {
      downTold = true;
      nextTry = Now() + wait;
      continue;
    }
    if (!store.Up()) {
      // Alone: this node's records wait for the store, questions get what is known.
      Process(store, jobs);
      // After a whole ttl without a refresh the records last seen may have expired, so the other
      // nodes' rooms are forgotten. The version goes up for Poll to notice, and the test for
      // emptiness keeps this from repeating on each wake.
      if (Now() - _lastRefreshOk > _config.ttlSeconds) {
        std::lock_guard lock(_mutex);
        if (_view && (!_view->rooms.empty() || !_view->nodes.empty()))
          _view = std::make_shared<const View>(View{_view->version + 1, {}, {}, {}});
      }
      continue;
    }
    if (Now() >= nextBeat) {
      if (!Heartbeat(store)) {
        downTold = true;
        nextTry = Now() + wait;
        continue;
      }
      // Three beats fit in a record's life: with a ttl of 15 seconds they come every 5, so a late
      // one does not lose the name to another node.
      nextBeat = Now() + _config.ttlSeconds / 3;
    }
    if (Now() >= nextRefresh) {
      if (!Refresh(store)) {
        downTold = true;
        nextTry = Now() + wait;
        continue;
      }
      nextRefresh = Now() + _config.refreshSeconds;
    }
  }
  // A clean stop takes this node's records with it.
  if (store.Up()) {
    std::vector<std::vector<std::string>> drops;
    drops.push_back({"EVALSHA", store.dropSha, "1", kNodePrefix + _config.node, _owner});
    for (auto& [key, room] : _mine) drops.push_back({"EVALSHA", store.dropSha, "1", key, _owner});
    (void)store.Pipeline(drops);
  }
}

// Close is needed here although Pipeline closes on a lost connection: a failure from Command may
// be a mere error reply, with the connection still up.
void RedisDirectory::Lost(Store& store, const std::string& why) {
  store.Close();
  std::lock_guard lock(_mutex);
  _stats.connected = false;
  _unreachable = true;
  ++_stats.failures;
  Log(LogLevel::Warning,
      fmt::format("lost the lobby directory at {}:{} ({}); this node serves its own rooms and keeps trying",
                  _config.redis.host, _config.redis.port, why));
}

std::vector<std::string> RedisDirectory::RoomFields(const DirectoryRoom& room) const {
  // Names and values must alternate: the put script hands them straight to HSET, after adding the
  // owner itself. ParseRoom refuses a record that lacks one of these.
  std::vector<std::string> f = {"v",       kRecordVersion,
                                "node",    _config.node,
                                "players", std::to_string(room.players),
                                "max",     std::to_string(room.maxPlayers),
                                "open",    room.isOpen ? "1" : "0",
                                "visible", room.isVisible ? "1" : "0",
                                "created", std::to_string(room.createdMs)};
  // A hidden room's name is its key: only the keyed hash (the record's key) stands for it.
  if (room.isVisible) {
    f.insert(f.end(), {"name", room.name, "props", Hex(EncodeProperties(room.properties))});
  }
  return f;
}

// Jobs in one round trip when the store is up; otherwise kept (puts, drops)
// or answered from what is known (claims, finds). False when the store was lost.
bool RedisDirectory::Process(Store& store, std::deque<Job>& jobs) {
  const std::string ttl = std::to_string(static_cast<long long>(_config.ttlSeconds * 1000));
  std::vector<std::vector<std::string>> commands;
  std::vector<size_t> jobOf;
  for (size_t i = 0; i < jobs.size(); ++i) {
    Job& job = jobs[i];
    std::string key = RoomKey(_config.secret, job.room.name);
    // Applied before anything is sent, so a put or drop holds even when the store is down, and the
    // next connection publishes the rooms that are left. A claim enters _mine only once it is
    // granted.
    switch (job.type) {
      case Job::Put: _mine[key] = job.room; break;
      case Job::Drop: _mine.erase(key); break;
      default: break;
    }
    if (!store.Up()) continue;
    std::vector<std::string> c;
    if (job.type == Job::Put || job.type == Job::Claim) {
      // The layout the script expects: "1" key, then owner, lifetime in milliseconds and node as
      // ARGV 1 to 3, and the fields from ARGV 4 on.
      c = {"EVALSHA", store.putSha, "1", key, _owner, ttl, _config.node};
      auto f = RoomFields(job.room);
      c.insert(c.end(), f.begin(), f.end());
    } else if (job.type == Job::Drop) {
      c = {"EVALSHA", store.dropSha, "1", key, _owner};
    } else {
      c = {"HGETALL", key};
    }
    commands.push_back(std::move(c));
    jobOf.push_back(i);
  }
  // Questions get an answer even without the store: a claim is Unavailable, a find gets the last
  // view's room of that name or nothing.
  auto answerAlone = [&](const Job& job) {
    if (job.type == Job::Claim) Answer(job.id, ClaimResult::Unavailable);
    if (job.type != Job::Find) return;
    // Only a visible room is known by name without the store.
    std::optional<DirectoryRoom> found;
    std::lock_guard lock(_mutex);
    if (_view)
      for (const DirectoryRoom& r : _view->rooms)
        if (r.name == job.room.name) found = r;
    _answers.push_back({job.id, std::move(found)});
  };
  if (!store.Up()) {
    for (const Job& job : jobs) answerAlone(job);
    return true;
  }
  if (commands.empty()) return true;
  auto replies = store.Pipeline(commands);
  if (!replies) {
    Lost(store, replies.Error());
    // The store may have carried out some commands before the loss. A claim granted there is not
    // in _mine, so no heartbeat renews it and the record expires.
    for (const Job& job : jobs) answerAlone(job);
    return false;
  }
  for (size_t n = 0; n < replies->size(); ++n) {
    const Store::Reply& r = (*replies)[n];
    Job& job = jobs[jobOf[n]];
    std::string key = RoomKey(_config.secret, job.room.name);
    if (job.type == Job::Put || job.type == Job::Claim) {
      // The script's 1, 0 and -1 are joined by -2 for an error reply. Only 1 grants a claim;
      // anything else is Taken. A put that got 0 means another node holds the name, which is a
      // conflict; one that got -1 or -2 stays in _mine and is tried again at each heartbeat.
      int outcome = r.IsError() ? -2 : static_cast<int>(r.integer);
      if (r.IsError()) Log(LogLevel::Warning, fmt::format("the lobby directory refused a room record: {}", r.str));
      if (outcome == -1) Skip(key, "not a room record of this service");
      if (job.type == Job::Claim) {
        if (outcome == 1) _mine[key] = job.room;
        Answer(job.id, outcome == 1 ? ClaimResult::Granted : ClaimResult::Taken);
      } else if (outcome == 0) {
        Conflict(store, key);
      }
    } else if (job.type == Job::Find) {
      std::optional<DirectoryRoom> found;
      // HGETALL on a missing key gives an empty array, so that case ends as not found. Passing the
      // asked name lets a hidden room, whose record has none, be found.
      if (r.type == REDIS_REPLY_ARRAY && !r.elements.empty()) found = ParseRoom(key, r.Strings(), job.room.name);
      Answer(job.id, std::move(found));
    }
  }
  return true;
}

bool RedisDirectory::Heartbeat(Store& store) {
  const std::string ttl = std::to_string(static_cast<long long>(_config.ttlSeconds * 1000));
  DirectoryNode self;
  {
    std::lock_guard lock(_mutex);
    self = _self;
    _selfChanged = false;
  }
  std::vector<std::vector<std::string>> commands;
  // The order in the batch is relied on below: the node record first, then the rooms in the order
  // of keys, and the notices last.
  commands.push_back({"EVALSHA",
                      store.putSha,
                      "1",
                      kNodePrefix + _config.node,
                      _owner,
                      ttl,
                      _config.node,
                      "v",
                      kRecordVersion,
                      "node",
                      _config.node,
                      "address",
                      self.address,
                      "region",
                      self.region,
                      "rooms",
                      std::to_string(self.rooms),
                      "max_rooms",
                      std::to_string(self.maxRooms),
                      "players",
                      std::to_string(self.players),
                      "connections",
                      std::to_string(self.connections)});
  std::vector<std::string> keys;
  for (auto& [key, room] : _mine) {
    std::vector<std::string> c = {"EVALSHA", store.putSha, "1", key, _owner, ttl, _config.node};
    auto f = RoomFields(room);
    c.insert(c.end(), f.begin(), f.end());
    commands.push_back(std::move(c));
    keys.push_back(key);
  }
  // What nodes that ended a room of a name held here left for this one.
  commands.push_back({"LPOP", kConflictPrefix + _config.node, "64"});
  auto replies = store.Pipeline(commands);
  if (!replies) {
    Lost(store, replies.Error());
    return false;
  }
  if (const Store::Reply& notices = replies->back(); notices.type == REDIS_REPLY_ARRAY)
    HeardOfConflicts(notices.Strings());
  replies->pop_back();
  if ((*replies)[0].IsError() || (*replies)[0].integer != 1)
    Log(LogLevel::Warning, fmt::format("the node record '{}{}' is not this node's: {}", kNodePrefix, _config.node,
                                       (*replies)[0].IsError() ? (*replies)[0].str : "another record is there"));
  for (size_t i = 1; i < replies->size(); ++i)
    if (!(*replies)[i].IsError() && (*replies)[i].integer == 0) Conflict(store, keys[i - 1]);
  return true;
}

// Every skip is counted, but one key is logged again only when its reason changes, since a bad
// record turns up at each refresh. It takes _mutex, so callers must not hold it.
void RedisDirectory::Skip(const std::string& key, const std::string& why) {
  std::lock_guard lock(_mutex);
  ++_stats.skipped;
  auto& told = _skippedLogged[key];
  if (told == why) return;
  told = why;
  Log(LogLevel::Warning, fmt::format("skipped the directory record '{}': {}", key, why));
}

std::optional<DirectoryRoom> RedisDirectory::ParseRoom(const std::string& key, const std::vector<std::string>& flat,
                                                       const std::string& askedName) {
  auto f = Fields(flat);
  auto get = [&](const char* name) -> const std::string* {
    auto it = f.find(name);
    return it == f.end() ? nullptr : &it->second;
  };
  DirectoryRoom r;
  const std::string* v = get("v");
  const std::string* owner = get("owner");
  const std::string* node = get("node");
  if (!v || *v != kRecordVersion || !owner || !node) {
    Skip(key, "not a room record of this service (no version, owner or node)");
    return std::nullopt;
  }
  r.node = *node;
  auto number = [&](const char* name, auto& into) {
    const std::string* text = get(name);
    return text && ParseNumber(*text, into);
  };
  auto flag = [&](const char* name, bool& into) {
    const std::string* text = get(name);
    if (!text || (*text != "0" && *text != "1")) return false;
    into = *text == "1";
    return true;
  };
  if (!number("players", r.players) || !number("max", r.maxPlayers) || !flag("open", r.isOpen) ||
      !flag("visible", r.isVisible) || !number("created", r.createdMs) || r.players < 0 || r.maxPlayers < 0 ||
      r.maxPlayers > 255) {
    Skip(key, "a count, flag or time is missing or malformed");
    return std::nullopt;
  }
  if (const std::string* name = get("name")) r.name = *name;
  // A find knows the name, and its key was derived from it. Refresh does not, so there the key is
  // computed again from the recorded name, which catches a record written with another secret or
  // under the wrong key; a hidden one passes with its name empty, and Refresh leaves it out.
  if (!askedName.empty()) {
    // Asked for by name: the record's key is that name's hash; a visible room's name must agree.
    if (!r.name.empty() && r.name != askedName) {
      Skip(key, "its name does not match its key");
      return std::nullopt;
    }
    r.name = askedName;
  } else if (r.isVisible && (r.name.empty() || RoomKey(_config.secret, r.name) != key)) {
    Skip(key, "a visible room without a name that matches its key");
    return std::nullopt;
  }
  if (const std::string* props = get("props"); props && !props->empty()) {
    Bytes bytes;
    if (!Unhex(*props, bytes)) {
      Skip(key, "its properties are not hexadecimal");
      return std::nullopt;
    }
    auto decoded = DecodeProperties(bytes);
    if (!decoded) {
      Skip(key, "its properties do not decode: " + decoded.Error());
      return std::nullopt;
    }
    r.properties = std::move(*decoded);
  }
  // Only a room of a live node, of its present run, that answers at its address.
  std::lock_guard lock(_mutex);
  // A differing owner means the room belongs to another run of that node. Such rooms are passed
  // over without a Skip, because they are well formed and may just be ahead of the next refresh or
  // probe. This node's own rooms end here too, as Refresh keeps it out of _peers.
  auto peer = _peers.find(r.node);
  if (peer == _peers.end() || peer->second.owner != *owner || !peer->second.reachable) return std::nullopt;
  r.address = peer->second.node.address;
  return r;
}

bool RedisDirectory::Refresh(Store& store) {
  // The nodes first: a room counts only while its node does.
  auto nodeKeys = store.Keys(kNodePrefix);
  if (!nodeKeys) {
    Lost(store, nodeKeys.Error());
    return false;
  }
  std::vector<std::vector<std::string>> reads;
  for (const std::string& k : *nodeKeys) reads.push_back({"HGETALL", k});
  auto nodeReplies = store.Pipeline(reads);
  if (!nodeReplies) {
    Lost(store, nodeReplies.Error());
    return false;
  }
  std::map<std::string, Peer> seen;
  std::optional<DirectoryNode> self;
  for (size_t i = 0; i < nodeKeys->size(); ++i) {
    const std::string& key = (*nodeKeys)[i];
    const Store::Reply& r = (*nodeReplies)[i];
    std::string name = key.substr(sizeof kNodePrefix - 1);
    if (r.type != REDIS_REPLY_ARRAY) {
      Skip(key, "not a hash");
      continue;
    }
    // f is a copy, and f[...] adds an empty text for a missing field, which the tests below then
    // refuse.
    auto f = Fields(r.Strings());
    Peer p;
    p.node.name = name;
    std::string host;
    uint16_t port = 0;
    bool ok = f["v"] == kRecordVersion && f["node"] == name && !f["owner"].empty() &&
              ParseHostPort(f["address"], host, port) && !f["region"].empty() &&
              ParseNumber(f["rooms"], p.node.rooms) && ParseNumber(f["max_rooms"], p.node.maxRooms) &&
              ParseNumber(f["players"], p.node.players) && ParseNumber(f["connections"], p.node.connections);
    if (!ok) {
      Skip(key, "not a node record of this service (a field is missing or malformed)");
      continue;
    }
    p.owner = f["owner"];
    p.node.address = f["address"];
    p.node.region = f["region"];
    if (name == _config.node) {
      if (p.owner == _owner) self = p.node;
      continue;
    }
    seen[name] = std::move(p);
  }
  {
    // The prober may have stored results while the store was read, so they are carried over under
    // the lock at the last moment. Replacing _peers whole also drops the nodes whose records are
    // gone.
    std::lock_guard lock(_mutex);
    for (auto& [name, p] : seen) {
      auto it = _peers.find(name);
      // A node met for the first time, or run anew or moved, is checked before it counts.
      if (it != _peers.end() && it->second.owner == p.owner && it->second.node.address == p.node.address) {
        p.reachable = it->second.reachable;
        p.probed = it->second.probed;
        p.nextProbe = it->second.nextProbe;
      }
    }
    _peers = seen;
  }
  _wake.notify_all();  // the prober has new nodes to check

  auto roomKeys = store.Keys(kRoomPrefix);
  if (!roomKeys) {
    Lost(store, roomKeys.Error());
    return false;
  }
  std::vector<DirectoryRoom> rooms;
  std::vector<std::vector<std::string>> stale;
  constexpr size_t kChunk = 500;
  for (size_t at = 0; at < roomKeys->size(); at += kChunk) {
    reads.clear();
    size_t end = std::min(roomKeys->size(), at + kChunk);
    for (size_t i = at; i < end; ++i) reads.push_back({"HGETALL", (*roomKeys)[i]});
    auto replies = store.Pipeline(reads);
    if (!replies) {
      Lost(store, replies.Error());
      return false;
    }
    for (size_t i = at; i < end; ++i) {
      const std::string& key = (*roomKeys)[i];
      const Store::Reply& r = (*replies)[i - at];
      if (r.type != REDIS_REPLY_ARRAY) {
        Skip(key, "not a hash");
        continue;
      }
      auto flat = r.Strings();
      auto f = Fields(flat);
      // This node's rooms are left out of the view, which shows only the others'. Deletion goes
      // through the script, which checks the owner again at that moment.
      if (f["node"] == _config.node && f["owner"].rfind(_config.node + "/", 0) == 0) {
        // An earlier run's room under this node's name goes now.
        if (f["owner"] != _owner) stale.push_back({"EVALSHA", store.staleSha, "1", key, _config.node, _owner});
        continue;
      }
      auto room = ParseRoom(key, flat, {});
      if (room && room->isVisible) rooms.push_back(std::move(*room));
    }
  }
  if (!stale.empty()) {
    Log(LogLevel::Info,
        fmt::format("removing {} room record(s) an earlier run of node '{}' left", stale.size(), _config.node));
    if (auto removed = store.Pipeline(stale); !removed) {
      Lost(store, removed.Error());
      return false;
    }
  }
  // Set only once all reads are done. A refresh that fails midway leaves the old view standing
  // until the ttl runs out.
  _lastRefreshOk = Now();
  std::sort(rooms.begin(), rooms.end(), [](auto& a, auto& b) { return a.name < b.name; });
  std::vector<DirectoryNode> nodes;
  uint64_t unreachable = 0;
  {
    std::lock_guard lock(_mutex);
    // A node not yet probed is in neither count, so a new one is not reported as unreachable
    // before its first check.
    for (auto& [name, p] : _peers) {
      if (p.reachable)
        nodes.push_back(p.node);
      else if (p.probed)
        ++unreachable;
    }
    _stats.otherNodes = nodes.size();
    _stats.unreachableNodes = unreachable;
    _stats.otherRooms = rooms.size();
    // An equal result keeps the old View and its version, and Poll then reports no change. A
    // changed one becomes a new object, since the other thread may still be copying the old.
    if (!_view || _view->rooms != rooms || _view->nodes != nodes || _view->self != self)
      _view = std::make_shared<const View>(
          View{_view ? _view->version + 1 : 1, std::move(rooms), std::move(nodes), std::move(self)});
  }
  return true;
}

// ---------------------------------------------------------------- the prober

void RedisDirectory::Probe() {
  struct Listener : ClientListener {
    bool lost = false;
    void OnDisconnected(DisconnectCause) override { lost = true; }
  };
  for (;;) {
    std::vector<std::pair<std::string, Peer>> due;
    {
      // due holds copies, so the lock is free during the connects, which can take a while, and
      // _peers may change meanwhile. The wait ends after 200 ms or on a stop.
      std::unique_lock lock(_mutex);
      _wake.wait_for(lock, std::chrono::milliseconds(200), [&] { return _stop; });
      if (_stop) return;
      double now = Now();
      for (auto& [name, p] : _peers)
        if (now >= p.nextProbe) due.emplace_back(name, p);
    }
    for (auto& [name, p] : due) {
      std::string host;
      uint16_t port = 0;
      bool answers = false;
      if (ParseHostPort(p.node.address, host, port)) {
        Listener listener;
        Client client(ClientConfig{"dozivaduv-probe", _config.region, {}, {}}, listener);
        auto timeoutMs = static_cast<uint32_t>(_config.probeTimeoutSeconds * 1000);
        if (client.Connect(std::make_unique<EnetClientTransport>(host, port, timeoutMs))) {
          double until = Now() + _config.probeTimeoutSeconds;
          // Nodes are probed one after another, so a silent one holds up the rest by up to
          // probeTimeoutSeconds. A disconnect ends the wait early through the listener.
          while (Now() < until && !client.IsConnectedAndReady() && !listener.lost) {
            client.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
          // The address must lead to that node, not merely to some server.
          answers = client.IsConnectedAndReady() && client.NodeName() == name;
          if (client.IsConnectedAndReady()) {
            client.Disconnect();
            double bye = Now() + 0.2;
            while (Now() < bye && !listener.lost) {
              client.Service();
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
          }
        }
      }
      std::lock_guard lock(_mutex);
      if (_stop) return;
      // Gone or run anew while the probe ran: the result is about the earlier run and is thrown
      // away. A new run is checked in its own turn.
      auto it = _peers.find(name);
      if (it == _peers.end() || it->second.owner != p.owner) continue;
      Peer& peer = it->second;
      // Logged on a change only: a first check that fails, an answer lost and an answer regained;
      // a first check that succeeds is silent.
      if (!answers && (peer.reachable || !peer.probed))
        Log(LogLevel::Warning,
            fmt::format("node '{}' does not answer at its advertised address {}: its rooms are left out", name,
                        peer.node.address));
      else if (answers && peer.probed && !peer.reachable)
        Log(LogLevel::Info, fmt::format("node '{}' answers at {} again", name, peer.node.address));
      // ParseRoom sees this from now on, while the rooms in the view change only with the next
      // refresh.
      peer.reachable = answers;
      peer.probed = true;
      // One that does not answer is asked again sooner.
      peer.nextProbe = Now() + (answers ? _config.probeSeconds : 1.0);
    }
  }
}

}  // namespace rooms
