#pragma once
// The device's persistent key/value store on SQLite. Reads come from memory;
// writes are kept until Save(), which commits all of them in one durable
// transaction. A key holds one type; reading it as another gives the default.
//
// Opening verifies the file. A file that fails (not a store, a damaged page,
// a table of another layout) is moved aside as FILE.corrupt-N with one log
// line, and every row that can still be read is carried into a new store. A
// row whose value does not fit its type (a 64-bit number or text under int) is
// refused with a log line, so its key reads as the default.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "common/Result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace doz {

class Logger;

class KeyValueStore {
 public:
  // Opens (or creates) the store file; see the top of this file for what
  // happens to a file that fails its check.
  KeyValueStore(std::filesystem::path file, Logger& log);
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  int GetInt(const std::string& key, int defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Makes every write before it durable. A failure says why (and is logged);
  // the writes stay pending and the next Save retries them. Inside a Batch the
  // commit waits for the end of the outermost batch.
  Result<void> Save();
  bool HasPendingWrites() const { return !_pending.empty() || _deleteAll; }
  const std::filesystem::path& File() const { return _file; }

  // One logical change of several keys (a level-up, a purchase with its
  // money): every Save() inside the scope is deferred to its end, so the change
  // is committed in one transaction and a crash leaves all of it or none.
  // Scopes nest; the outermost one commits. A failed commit is logged and its
  // writes stay pending.
  class [[nodiscard]] Batch {
   public:
    explicit Batch(KeyValueStore& store);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    KeyValueStore& _store;
  };
  bool InBatch() const { return _batchDepth > 0; }

 private:
  using Value = std::variant<int, float, std::string>;
  // `damaged` tells a file that must be replaced from one that is only out
  // of reach now (locked, no permission), which is left alone.
  Result<void> Open(bool& damaged);
  Result<void> CheckLayout(bool& damaged);
  Result<void> Load(bool& damaged);
  void Recover(const std::string& why);
  std::map<std::string, Value, std::less<>> Salvage(size_t& refused);
  // The value of one row; typeColumn < 0 when the table has no type column,
  // so the type follows what SQLite holds.
  static Result<Value> Decode(sqlite3_stmt* row, int typeColumn, int valueColumn);
  static std::optional<std::string> KeyOf(sqlite3_stmt* row, int column);
  Result<void> Exec(const char* sql);
  Result<void> Commit();
  void Close();
  template <class T>
  void Set(const std::string& key, T value);
  template <class T>
  T Get(const std::string& key, const T& defaultValue) const;

  std::filesystem::path _file;
  Logger& _log;
  sqlite3* _db = nullptr;
  std::map<std::string, Value, std::less<>> _values;
  // nullopt = deleted
  std::map<std::string, std::optional<Value>, std::less<>> _pending;
  bool _deleteAll = false;
  int _batchDepth = 0;
  bool _saveDeferred = false;
};

}  // namespace doz
