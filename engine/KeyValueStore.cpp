/*
 * Mirrors a SQLite table of typed values in memory and writes changes back in batches. The
 * constructor runs Open, which checks the file, then its layout, then loads the rows into _values.
 * If that reports damage, Recover salvages rows, moves the file aside, opens a new one and commits
 * the rows there. Setters and deletes change _values at once and queue the same change in _pending
 * or _deleteAll, which Commit empties only after a successful transaction. The maps have no lock,
 * so use from several threads must be serialized by the caller.
 */
#include "engine/KeyValueStore.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/DataFile.h"
#include "engine/Logger.h"

namespace doz {

namespace {
// These numbers are stored in the type column, so renumbering them would change the meaning of
// existing files. Decode tests the range kInt to kString, which relies on the values being
// contiguous.
enum : int { kInt = 0, kFloat = 1, kString = 2 };

// CheckLayout compares a file with this exact layout, so a change here must be matched in its
// expected list. The value column has no declared type, which makes SQLite keep each value in the
// kind it was bound with; Decode depends on that.
constexpr const char* kCreateTable = "CREATE TABLE kv (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)";
// Bounds the search for readable rows past damaged pages.
constexpr int kMaxSalvageJumps = 100000;

// A prepared statement; its preparation is checked before any use.
class Stmt {
 public:
  Stmt(sqlite3* db, const std::string& sql) {
    // The message is copied right away because the next SQLite call on the connection replaces it.
    // The test of _s also catches SQL that prepares to nothing, where SQLite returns OK with a
    // null statement.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &_s, nullptr) != SQLITE_OK || !_s) {
      _error = fmt::format("cannot prepare \"{}\": {}", sql, sqlite3_errmsg(db));
    }
  }
  ~Stmt() { sqlite3_finalize(_s); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Result<void> Prepared() const {
    if (_error.empty()) return Success();
    return Failure(_error);
  }
  explicit operator bool() const { return _error.empty(); }
  sqlite3_stmt* get() const { return _s; }
  // Runs the statement again from the start with one 64-bit argument (or two).
  void Rebind(int64_t a) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset has
    // to come first.
    sqlite3_reset(_s);
    sqlite3_bind_int64(_s, 1, a);
  }
  void Rebind(int64_t a, int64_t b) {
    Rebind(a);
    sqlite3_bind_int64(_s, 2, b);
  }
  int Step() { return sqlite3_step(_s); }

 private:
  sqlite3_stmt* _s = nullptr;
  std::string _error;
};

// Failures that mean the file itself is bad, not merely out of reach at the moment.
bool IsDamage(int rc) {
  // The low byte is the primary result code; extended codes add detail above it. For example
  // SQLITE_IOERR_READ is 266, and 266 & 0xff gives 10, which is SQLITE_IOERR.
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_IOERR: return true;
    default: return false;
  }
}

// Keys of a damaged file may hold anything; a log line shows them escaped.
std::string Printable(std::string_view text) {
  std::string out = "\"";
  // The limit counts bytes, not characters, so a long key may be cut in the middle of a UTF-8
  // sequence. The unsigned type keeps bytes above 127 in the range that iscntrl accepts.
  for (unsigned char c : text.substr(0, 200)) {
    if (c == '"' || c == '\\')
      out += fmt::format("\\{}", static_cast<char>(c));
    else if (std::iscntrl(c))
      out += fmt::format("\\x{:02x}", c);
    else
      out += static_cast<char>(c);
  }
  if (text.size() > 200) out += "...";
  return out + "\"";
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// Never throws for a file that SQLite cannot open: the store then works from memory. An error from
// creating the directory is not looked at here, because the open that follows fails in that case
// and reports it.
KeyValueStore::KeyValueStore(std::filesystem::path file, Logger& log) : _file(std::move(file)), _log(log) {
  std::error_code ec;
  if (_file.has_parent_path()) std::filesystem::create_directories(_file.parent_path(), ec);
  bool damaged = false;
  auto opened = Open(damaged);
  if (opened) return;
  if (damaged) {
    Recover(opened.Error());
    return;
  }
  // A file that is only out of reach (locked, no permission) is left alone.
  _log.Error("KeyValueStore: cannot open {}: {}; values will not persist", _file.string(), opened.Error());
  // SQLite can hand out a handle even when opening fails, so it is closed here. With _db null,
  // Commit reports a failure and keeps the changes queued. The values are cleared because Load may
  // have stopped halfway.
  Close();
  _values.clear();
}

KeyValueStore::~KeyValueStore() { Close(); }

void KeyValueStore::Close() {
  // sqlite3_close refuses while a prepared statement is still alive, so each Stmt must be out of
  // scope before this runs. The null assignment makes a second call harmless.
  if (_db) sqlite3_close(_db);
  _db = nullptr;
}

Result<void> KeyValueStore::Exec(const char* sql) {
  // SQLite allocates this text and the caller must free it, so it is copied into a string before
  // sqlite3_free. Some failures leave it null, and then the generic text for the code is used.
  char* err = nullptr;
  int rc = sqlite3_exec(_db, sql, nullptr, nullptr, &err);
  std::string why = err ? err : sqlite3_errstr(rc);
  if (err) sqlite3_free(err);
  if (rc == SQLITE_OK) return Success();
  return Failure(fmt::format("\"{}\": {}", sql, why));
}

Result<void> KeyValueStore::Open(bool& damaged) {
  damaged = false;
  int rc = sqlite3_open_v2(_file.string().c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    damaged = IsDamage(rc);
    return Failure(_db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc));
  }
  // Waits up to two seconds for another connection's lock before a statement gives up as busy.
  sqlite3_busy_timeout(_db, 2000);
  // Reads the error code of the latest call on the connection, so no other SQLite call may come
  // between the failure and this lambda.
  auto failed = [&](Result<void> r) {
    damaged = damaged || IsDamage(sqlite3_errcode(_db));
    return r;
  };
  if (auto r = Exec("PRAGMA journal_mode=WAL"); !r) return failed(r);
  // In WAL mode FULL syncs the log at each commit. With NORMAL a power loss could drop a
  // transaction that Save had already reported as done.
  if (auto r = Exec("PRAGMA synchronous=FULL"); !r) return failed(r);

  // A damaged page anywhere (table, index, free list) fails here, before a
  // partial read could pass for the whole profile.
  Stmt check(_db, "PRAGMA quick_check");
  if (!check) return failed(check.Prepared());
  rc = check.Step();
  if (rc == SQLITE_ROW) {
    const unsigned char* verdict = sqlite3_column_text(check.get(), 0);
    std::string text = verdict ? reinterpret_cast<const char*>(verdict) : "";
    if (text != "ok") {
      damaged = true;
      return Failure(fmt::format("it fails its check: {}", text));
    }
  } else {
    return failed(Failure(fmt::format("its check stopped: {}", sqlite3_errmsg(_db))));
  }

  // The layout comes before the load because Load names the three columns, and because a new file
  // has no kv table until CheckLayout creates it.
  if (auto r = CheckLayout(damaged); !r) return r;
  return Load(damaged);
}

Result<void> KeyValueStore::CheckLayout(bool& damaged) {
  auto failed = [&](Result<void> r) {
    damaged = IsDamage(sqlite3_errcode(_db));
    return r;
  };
  // This yields one row per column in table order, and no rows at all when kv does not exist. The
  // order counts in the comparison below, so the same columns in another order are a different
  // layout.
  Stmt info(_db, "SELECT name, type, pk FROM pragma_table_info('kv')");
  if (!info) return failed(info.Prepared());
  std::vector<std::tuple<std::string, std::string, int>> columns;
  int rc;
  while ((rc = info.Step()) == SQLITE_ROW) {
    auto text = [&](int c) {
      const unsigned char* t = sqlite3_column_text(info.get(), c);
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    // SQLite treats names and declared types without regard to case, so both are lowered: a column
    // declared "Key text" still matches.
    columns.emplace_back(Lower(text(0)), Lower(text(1)), sqlite3_column_int(info.get(), 2));
  }
  if (rc != SQLITE_DONE) return failed(Failure(fmt::format("its layout cannot be read: {}", sqlite3_errmsg(_db))));

  // No columns means no kv table. If the schema is empty as well, the file is new and gets its
  // table here; otherwise damaged is set, which makes the constructor move the file aside.
  if (columns.empty()) {
    // A file of someone else's tables is not ours to add to.
    Stmt tables(_db, "SELECT count(*) FROM sqlite_master");
    if (!tables) return failed(tables.Prepared());
    if (tables.Step() != SQLITE_ROW)
      return failed(Failure(fmt::format("its tables cannot be read: {}", sqlite3_errmsg(_db))));
    if (sqlite3_column_int64(tables.get(), 0) > 0) {
      damaged = true;
      return Failure("it holds other tables and no kv table");
    }
    if (auto r = Exec(kCreateTable); !r) return failed(r);
    return Success();
  }
  // Name, declared type and position in the primary key, where 0 means not part of it. The empty
  // type matches the undeclared value column in kCreateTable.
  const std::vector<std::tuple<std::string, std::string, int>> expected = {
      {"key", "text", 1}, {"type", "integer", 0}, {"value", "", 0}};
  if (columns == expected) return Success();
  damaged = true;
  std::string found;
  for (auto& [name, type, pk] : columns)
    found += fmt::format("{}{} {}{}", found.empty() ? "" : ", ", Printable(name), Printable(type), pk ? " key" : "");
  return Failure(fmt::format("its table kv has another layout ({})", found));
}

// Gives nothing for a key that is not text, such as NULL or a blob, both of which a TEXT PRIMARY
// KEY column can hold. The length comes from SQLite rather than from a terminator, so a key
// containing a zero byte stays whole.
std::optional<std::string> KeyValueStore::KeyOf(sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) != SQLITE_TEXT) return std::nullopt;
  const unsigned char* k = sqlite3_column_text(row, column);
  if (!k) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(k), static_cast<size_t>(sqlite3_column_bytes(row, column)));
}

// The error texts are predicates that callers put after the key and file name, as in: key "gold"
// in FILE has an unknown type 7. New messages should keep that form.
Result<KeyValueStore::Value> KeyValueStore::Decode(sqlite3_stmt* row, int typeColumn, int valueColumn) {
  // The storage kind is read before any value is fetched, since fetching as another type may
  // convert the column and make its reported kind undefined.
  int storage = sqlite3_column_type(row, valueColumn);
  int type = -1;
  if (typeColumn >= 0) {
    if (sqlite3_column_type(row, typeColumn) != SQLITE_INTEGER) return Failure("has no valid type");
    sqlite3_int64 t = sqlite3_column_int64(row, typeColumn);
    // The range is tested on the 64-bit number. Narrowed first, 4294967296 would become 0 and pass
    // as kInt.
    if (t < kInt || t > kString) return Failure(fmt::format("has an unknown type {}", t));
    type = static_cast<int>(t);
  } else {
    // A table without a type column: the value's own kind decides.
    type = storage == SQLITE_INTEGER ? kInt : storage == SQLITE_FLOAT ? kFloat : storage == SQLITE_TEXT ? kString : -1;
    if (type < 0) return Failure("holds a value of no known type");
  }
  switch (type) {
    case kInt: {
      if (storage == SQLITE_TEXT) return Failure("holds text under the int type");
      if (storage != SQLITE_INTEGER) return Failure("holds no integer under the int type");
      sqlite3_int64 v = sqlite3_column_int64(row, valueColumn);
      // SQLite integers have 64 bits. A stored 3000000000 is above 2147483647 and is refused here,
      // where a plain cast would turn it into a negative number.
      if (v < INT32_MIN || v > INT32_MAX)
        return Failure(fmt::format("holds the 64-bit value {} under the int type", v));
      return Value(static_cast<int>(v));
    }
    case kFloat: {
      // An integer is accepted as well, so a stored 5 reads as 5.0f.
      if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) return Failure("holds no number under the float type");
      double d = sqlite3_column_double(row, valueColumn);
      // A double such as 1e39 is finite but above FLT_MAX, about 3.4e38, and has no float to
      // convert to.
      if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
        return Failure(fmt::format("holds {} beyond the float range", d));
      return Value(static_cast<float>(d));
    }
    default: {
      if (storage != SQLITE_TEXT) return Failure("holds no text under the string type");
      const unsigned char* v = sqlite3_column_text(row, valueColumn);
      return Value(std::string(v ? reinterpret_cast<const char*>(v) : "",
                               static_cast<size_t>(sqlite3_column_bytes(row, valueColumn))));
    }
  }
}

// Fills _values row by row. One bad row does not fail the load: it is logged and skipped but stays
// in the file until its key is set or deleted, or everything is deleted. A failed read returns
// with _values partly filled, which the callers clear.
Result<void> KeyValueStore::Load(bool& damaged) {
  Stmt st(_db, "SELECT key, type, value FROM kv");
  if (!st) {
    damaged = true;
    return st.Prepared();
  }
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    auto key = KeyOf(st.get(), 0);
    if (!key) {
      _log.Error("KeyValueStore: a row of {} has no text key; ignored", _file.string());
      continue;
    }
    auto value = Decode(st.get(), 1, 2);
    if (!value) {
      _log.Error("KeyValueStore: key {} in {} {}; ignored, it reads as its default", Printable(*key), _file.string(),
                 value.Error());
      continue;
    }
    _values[*key] = std::move(*value);
  }
  if (rc != SQLITE_DONE) {
    // A locked file is only busy; any other read error is damage.
    damaged = (rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED;
    return Failure(fmt::format("reading it stopped: {}", sqlite3_errmsg(_db)));
  }
  return Success();
}

// Collects what can still be read from a damaged file and leaves _values alone. Rows that are read
// but cannot be decoded add to refused; rows that cannot be reached at all are not counted.
std::map<std::string, KeyValueStore::Value, std::less<>> KeyValueStore::Salvage(size_t& refused) {
  std::map<std::string, Value, std::less<>> rows;
  bool hasKey = false, hasType = false, hasValue = false;
  {
    Stmt info(_db, "SELECT name FROM pragma_table_info('kv')");
    while (info && info.Step() == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(info.get(), 0);
      std::string name = Lower(t ? reinterpret_cast<const char*>(t) : "");
      hasKey = hasKey || name == "key";
      hasType = hasType || name == "type";
      hasValue = hasValue || name == "value";
    }
  }
  // Without both a key and a value column there is nothing to carry over; a missing type column is
  // tolerated. The empty result also covers a file without a kv table.
  if (!hasKey || !hasValue) return rows;

  // Stores one row; first is the index of the key column, with type and value in the two columns
  // after it. Should a damaged table hold the same key twice, the row taken last wins.
  auto take = [&](Stmt& st, int first) {
    auto key = KeyOf(st.get(), first);
    if (!key) {
      ++refused;
      return;
    }
    auto value = Decode(st.get(), hasType ? first + 1 : -1, first + 2);
    if (!value) {
      ++refused;
      _log.Error("KeyValueStore: key {} in {} {}; not salvaged", Printable(*key), _file.string(), value.Error());
      return;
    }
    rows[*key] = std::move(*value);
  };
  // Column names come from this fixed list, never from the file.
  std::string columns = hasType ? "key, type, value" : "key, NULL, value";
  // NOT INDEXED keeps SQLite off the index behind the text key and makes it read the table itself,
  // so a damaged index does not stop the walk. Access by row id is still allowed.
  Stmt forward(_db, "SELECT rowid, " + columns + " FROM kv NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid");
  Stmt probe(_db, "SELECT rowid FROM kv NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid LIMIT 1");
  Stmt backward(
      _db, "SELECT rowid, " + columns + " FROM kv NOT INDEXED WHERE rowid <= ?1 AND rowid > ?2 ORDER BY rowid DESC");
  if (!forward || !probe || !backward) {
    // A table without row ids: read in order up to the damage.
    Stmt all(_db, "SELECT " + columns + " FROM kv");
    while (all && all.Step() == SQLITE_ROW) take(all, 0);
    return rows;
  }

  // Walk the table by row id. Where a read breaks, seek ever further ahead
  // until a seek lands past the damaged pages, then read back down to the
  // damage so that the rows between are kept too.
  int64_t from = INT64_MIN;
  // Each round reads forward until the end or a failure, then looks for a place to go on. The next
  // start lies above the last base, so the walk cannot return to rows it has passed.
  for (int jump = 0; jump < kMaxSalvageJumps; ++jump) {
    forward.Rebind(from);
    bool any = false;
    int64_t last = from;
    int rc;
    while ((rc = forward.Step()) == SQLITE_ROW) {
      // A cursor lost in a damaged page may come back out of order.
      int64_t rowid = sqlite3_column_int64(forward.get(), 0);
      // Row ids must start at from or above and rise strictly. A row that breaks this is treated
      // as damage instead of being taken.
      if (rowid < from || (any && rowid <= last)) {
        rc = SQLITE_CORRUPT;
        break;
      }
      last = rowid;
      any = true;
      take(forward, 1);
    }
    if (rc == SQLITE_DONE) break;
    // The search starts from the last row that was read. When the very first read failed there is
    // none, and it starts from 0, near where SQLite begins numbering rows.
    int64_t base = any ? last : (from == INT64_MIN ? 0 : from);
    std::optional<int64_t> next;
    bool landed = false;
    // The distance doubles with each failed seek. With 100 as the last good row and damage up to
    // 180, the seeks go to 101, 102, 104, 108, 116, 132, 164 and 228. The last one lands, rows 227
    // down to 181 are read backward, and the walk goes on from the row found at 228 or above.
    for (int shift = 0; !landed && shift <= 62; ++shift) {
      int64_t stride = int64_t{1} << shift;
      // Stops before base + stride could overflow. A base of zero or below needs no test, as the
      // largest stride is 2^62.
      if (base > 0 && stride > INT64_MAX - base) break;
      int64_t at = base + stride;
      probe.Rebind(at);
      rc = probe.Step();
      if (rc == SQLITE_ROW) {
        next = sqlite3_column_int64(probe.get(), 0);
        // A seek that returns a row below the one asked for came from a damaged page, so it counts
        // as failed and a longer stride is tried.
        if (*next < at) {
          next.reset();
          continue;
        }
      } else if (rc != SQLITE_DONE) {
        continue;
      }
      // Also reached when the probe finds no row at or above this point. The rows below are still
      // read back, and the walk then ends because next is empty.
      landed = true;
      // The range excludes base, already handled by the forward read, and at, where the next
      // forward read begins, so no row is taken twice.
      backward.Rebind(at - 1, base);
      int64_t below = at;
      while (backward.Step() == SQLITE_ROW) {
        int64_t rowid = sqlite3_column_int64(backward.get(), 0);
        // The same order rule as in the forward read, downward: ids must fall strictly and stay
        // above base.
        if (rowid >= below || rowid <= base) break;
        below = rowid;
        take(backward, 1);
      }
    }
    if (!next) break;
    from = *next;
  }
  return rows;
}

// Runs only from the constructor, after Open has reported damage. However it ends, the salvaged
// rows are readable from _values; only the last path also queues them for writing.
void KeyValueStore::Recover(const std::string& why) {
  size_t refused = 0;
  // Salvage needs the open connection, so it must run before Close. Without a handle the result is
  // an empty map of the same type.
  auto rows = _db ? Salvage(refused) : decltype(Salvage(refused)){};
  // The connection has to be closed before the rename below, because SQLite would go on using the
  // journal files under their old names.
  Close();
  _values.clear();
  _pending.clear();
  _deleteAll = false;
  std::string refusedNote = refused ? fmt::format(" ({} unreadable rows left behind)", refused) : "";

  std::error_code ec;
  auto aside = KeepAside(_file, "corrupt", ec);
  if (!aside) {
    // Never write over a file that could not be kept.
    _log.Error(
        "KeyValueStore: {} is not a readable store ({}) and cannot be moved aside: {}; {} readable keys are "
        "kept in memory only",
        _file.string(), why, ec.message(), rows.size());
    // These rows go into _values only. With _db closed no commit could succeed, and leaving them
    // out of _pending keeps HasPendingWrites false until something really changes.
    for (auto& [key, value] : rows) _values[key] = value;
    return;
  }
  // The journal files belong to the kept file; a stale one must never be
  // replayed onto the new store.
  for (const char* sidecar : {"-wal", "-shm", "-journal"}) {
    // SQLite finds a journal by adding a suffix to the database name. Giving the moved file's name
    // the same suffix keeps the pair together, so content still in the log can be read with it.
    auto from = _file;
    from += sidecar;
    auto to = *aside;
    to += sidecar;
    if (!std::filesystem::exists(from, ec)) continue;
    std::filesystem::rename(from, to, ec);
    if (ec) std::filesystem::remove(from, ec);
  }

  bool damaged = false;
  // The path is free now, so Open creates an empty file, makes the kv table in it and loads no
  // rows.
  if (auto reopened = Open(damaged); !reopened) {
    _log.Error(
        "KeyValueStore: {} is not a readable store ({}); kept aside as {}; a new store cannot be opened ({}); "
        "{} salvaged keys are kept in memory only",
        _file.string(), why, aside->string(), reopened.Error(), rows.size());
    Close();
    _values.clear();
    for (auto& [key, value] : rows) _values[key] = value;
    return;
  }
  _log.Error("KeyValueStore: {} is not a readable store ({}); kept aside as {}; {} keys salvaged into a new store{}",
             _file.string(), why, aside->string(), rows.size(), refusedNote);
  // Queuing the rows as ordinary pending writes lets Commit store them in one transaction.
  for (auto& [key, value] : rows) {
    _values[key] = value;
    _pending[key] = value;
  }
  // A failure is logged by the commit; the salvaged keys stay pending for the next Save.
  (void)Commit();
}

template <class T>
void KeyValueStore::Set(const std::string& key, T value) {
  // The copy into _values must come first, since the next line moves the value away. A key written
  // several times before a Save keeps only its last value in _pending, so it costs one row write.
  _values[key] = value;
  _pending[key] = Value(std::move(value));
}

template <class T>
T KeyValueStore::Get(const std::string& key, const T& defaultValue) const {
  auto it = _values.find(key);
  if (it == _values.end()) return defaultValue;
  // No conversion is tried between the types. HasKey still answers true for a key that holds
  // another type, although the getter returns the default.
  const T* v = std::get_if<T>(&it->second);
  return v ? *v : defaultValue;
}

// The parameter's type picks the template instance and so the variant alternative, which in turn
// decides the type tag that Commit writes.
void KeyValueStore::SetInt(const std::string& key, int value) { Set(key, value); }
void KeyValueStore::SetFloat(const std::string& key, float value) { Set(key, value); }
void KeyValueStore::SetString(const std::string& key, const std::string& value) { Set(key, value); }
int KeyValueStore::GetInt(const std::string& key, int defaultValue) const { return Get(key, defaultValue); }
float KeyValueStore::GetFloat(const std::string& key, float defaultValue) const { return Get(key, defaultValue); }
std::string KeyValueStore::GetString(const std::string& key, const std::string& defaultValue) const {
  return Get(key, defaultValue);
}
bool KeyValueStore::HasKey(const std::string& key) const { return _values.count(key) > 0; }

void KeyValueStore::DeleteKey(const std::string& key) {
  _values.erase(key);
  // The deletion is queued even when the key is not in memory, because the file may hold a row
  // that Load skipped.
  _pending[key] = std::nullopt;
}

// Earlier queued changes are dropped because the whole table will be emptied. Keys set afterwards
// are queued again, and Commit writes them after the delete, so they survive it.
void KeyValueStore::DeleteAll() {
  _values.clear();
  _pending.clear();
  _deleteAll = true;
}

// Holds a reference, so the store must outlive the batch.
KeyValueStore::Batch::Batch(KeyValueStore& store) : _store(store) { ++_store._batchDepth; }

KeyValueStore::Batch::~Batch() {
  // Only the outermost scope goes on, and only if Save was called inside. A batch without a Save
  // commits nothing and leaves its writes pending.
  if (--_store._batchDepth > 0 || !_store._saveDeferred) return;
  // Cleared before the commit, so a failure does not make a later batch commit without a Save of
  // its own.
  _store._saveDeferred = false;
  // A failure is logged by the commit; the writes stay pending for the next Save.
  (void)_store.Commit();
}

Result<void> KeyValueStore::Save() {
  // Success here means only that the commit was postponed. Its real outcome goes to the log, as a
  // destructor has no result to return.
  if (_batchDepth > 0) {
    _saveDeferred = true;
    return Success();
  }
  return Commit();
}

// Writes the queued changes as one transaction. Each failure leaves _pending and _deleteAll as
// they were, so the next call repeats the same work.
Result<void> KeyValueStore::Commit() {
  if (!HasPendingWrites()) return Success();
  auto fail = [&](const std::string& what) -> Result<void> {
    std::string why = fmt::format("saving to {} failed: {}", _file.string(), what);
    _log.Error("KeyValueStore: {}", why);
    return Failure(why);
  };
  if (!_db) return fail("the store is not open; the changes are kept in memory only");
  // IMMEDIATE takes the write lock at once, so a competing writer shows up here, after the busy
  // timeout, and not in the middle of the writes. If it fails, no transaction was begun and there
  // is nothing to roll back.
  if (auto r = Exec("BEGIN IMMEDIATE"); !r) return fail(r.Error());

  // Leaving the lambda finalizes both statements before COMMIT or ROLLBACK runs, and brings its
  // failures to one place for the rollback.
  auto write = [&]() -> Result<void> {
    // Must come before the key writes, which include the values set after DeleteAll.
    if (_deleteAll)
      if (auto r = Exec("DELETE FROM kv"); !r) return r;
    Stmt put(_db,
             "INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
    Stmt del(_db, "DELETE FROM kv WHERE key = ?1");
    if (!put) return put.Prepared();
    if (!del) return del.Prepared();
    for (auto& [key, value] : _pending) {
      // An empty optional marks a deleted key. Deleting a key that has no row also ends in
      // SQLITE_DONE, so it is no error.
      sqlite3_stmt* s = value ? put.get() : del.get();
      sqlite3_reset(s);
      sqlite3_bind_text(s, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      if (value) {
        // The tag in the second column must agree with the alternative held, because Decode uses
        // it to rebuild the same one. A float widens to double exactly and reads back unchanged.
        if (auto* i = std::get_if<int>(&*value)) {
          sqlite3_bind_int(s, 2, kInt);
          sqlite3_bind_int(s, 3, *i);
        } else if (auto* f = std::get_if<float>(&*value)) {
          sqlite3_bind_int(s, 2, kFloat);
          sqlite3_bind_double(s, 3, *f);
        } else {
          auto& str = std::get<std::string>(*value);
          sqlite3_bind_int(s, 2, kString);
          sqlite3_bind_text(s, 3, str.c_str(), static_cast<int>(str.size()), SQLITE_TRANSIENT);
        }
      }
      if (sqlite3_step(s) != SQLITE_DONE)
        return Failure(fmt::format("writing key {}: {}", Printable(key), sqlite3_errmsg(_db)));
    }
    return Success();
  };
  Result<void> written = write();
  if (written) written = Exec("COMMIT");
  // A COMMIT that fails as busy leaves the transaction open, so it needs the rollback too. The
  // reason was already copied into written, so the rollback cannot replace it.
  if (!written) {
    (void)Exec("ROLLBACK");
    return fail(written.Error());
  }
  _pending.clear();
  _deleteAll = false;
  return Success();
}

}  // namespace doz
