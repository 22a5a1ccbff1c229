#include "engine/KeyValueStore.h"

#include <sqlite3.h>

#include "engine/DataFile.h"
#include "engine/Logger.h"

namespace doz {

namespace {
enum : int { kInt = 0, kFloat = 1, kString = 2 };

struct Stmt {
  sqlite3_stmt* s = nullptr;
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~Stmt() { sqlite3_finalize(s); }
};
}  // namespace

KeyValueStore::KeyValueStore(std::filesystem::path file, Logger& log) : _file(std::move(file)), _log(log) {
  std::error_code ec;
  if (_file.has_parent_path()) std::filesystem::create_directories(_file.parent_path(), ec);
  if (!Open()) {
    // Keep the unreadable file for inspection rather than overwrite it.
    if (_db) sqlite3_close(_db);
    _db = nullptr;
    if (auto aside = KeepAside(_file, "corrupt", ec))
      _log.Error("KeyValueStore: {} is not a readable store; kept aside as {}", _file.string(), aside->string());
    else
      _log.Error("KeyValueStore: {} is not a readable store and cannot be moved aside: {}", _file.string(),
                 ec.message());
    if (!Open()) {
      _log.Error("KeyValueStore: cannot open {}; values will not persist", _file.string());
      if (_db) sqlite3_close(_db);
      _db = nullptr;
    }
  }
  if (_db) Load();
}

KeyValueStore::~KeyValueStore() {
  if (_db) sqlite3_close(_db);
}

bool KeyValueStore::Open() {
  if (sqlite3_open(_file.string().c_str(), &_db) != SQLITE_OK) return false;
  sqlite3_busy_timeout(_db, 2000);
  return Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=FULL") &&
         Exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)") &&
         Exec("SELECT count(*) FROM kv");
}

bool KeyValueStore::Exec(const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(_db, sql, nullptr, nullptr, &err);
  if (err) sqlite3_free(err);
  return rc == SQLITE_OK;
}

void KeyValueStore::Load() {
  Stmt st(_db, "SELECT key, type, value FROM kv");
  while (st.s && sqlite3_step(st.s) == SQLITE_ROW) {
    const unsigned char* k = sqlite3_column_text(st.s, 0);
    if (!k) continue;
    std::string key(reinterpret_cast<const char*>(k));
    switch (sqlite3_column_int(st.s, 1)) {
      case kInt: _values[key] = sqlite3_column_int(st.s, 2); break;
      case kFloat: _values[key] = static_cast<float>(sqlite3_column_double(st.s, 2)); break;
      case kString: {
        const unsigned char* v = sqlite3_column_text(st.s, 2);
        _values[key] = std::string(v ? reinterpret_cast<const char*>(v) : "");
        break;
      }
      default: _log.Error("KeyValueStore: key {} has an unknown type; ignored", key);
    }
  }
}

template <class T>
void KeyValueStore::Set(const std::string& key, T value) {
  _values[key] = value;
  _pending[key] = Value(std::move(value));
}

template <class T>
T KeyValueStore::Get(const std::string& key, const T& defaultValue) const {
  auto it = _values.find(key);
  if (it == _values.end()) return defaultValue;
  const T* v = std::get_if<T>(&it->second);
  return v ? *v : defaultValue;
}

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
  _pending[key] = std::nullopt;
}

void KeyValueStore::DeleteAll() {
  _values.clear();
  _pending.clear();
  _deleteAll = true;
}

bool KeyValueStore::Save() {
  if (!HasPendingWrites()) return true;
  if (!_db) return false;
  if (!Exec("BEGIN IMMEDIATE")) {
    _log.Error("KeyValueStore: cannot begin a transaction on {}", _file.string());
    return false;
  }
  bool ok = true;
  if (_deleteAll) ok = Exec("DELETE FROM kv");
  {
    Stmt put(_db,
             "INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
    Stmt del(_db, "DELETE FROM kv WHERE key = ?1");
    for (auto& [key, value] : _pending) {
      if (!ok) break;
      sqlite3_stmt* s = value ? put.s : del.s;
      sqlite3_reset(s);
      sqlite3_bind_text(s, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      if (value) {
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
      ok = sqlite3_step(s) == SQLITE_DONE;
    }
  }
  if (ok && Exec("COMMIT")) {
    _pending.clear();
    _deleteAll = false;
    return true;
  }
  Exec("ROLLBACK");
  _log.Error("KeyValueStore: saving to {} failed: {}", _file.string(), sqlite3_errmsg(_db));
  return false;
}

}  // namespace doz
