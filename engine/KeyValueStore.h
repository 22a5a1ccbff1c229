#pragma once
// The device's persistent key/value store on SQLite. Reads come from memory;
// writes are kept until Save(), which commits all of them in one durable
// transaction. A key holds one type; reading it as another gives the default.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;

namespace doz {

class Logger;

class KeyValueStore {
 public:
  // Opens (or creates) the store file. A file that is not a readable store is
  // moved aside as FILE.corrupt-N and a new one is started; the error is logged.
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

  // Makes every write before it durable. False (with a log line) when the
  // disk refused; the writes stay pending and the next Save retries them.
  bool Save();
  bool HasPendingWrites() const { return !_pending.empty() || _deleteAll; }
  const std::filesystem::path& File() const { return _file; }

 private:
  using Value = std::variant<int, float, std::string>;
  bool Open();
  bool Exec(const char* sql);
  void Load();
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
};

}  // namespace doz
