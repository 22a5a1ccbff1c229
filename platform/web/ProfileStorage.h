#pragma once
// The profile's folder on the browser's persistent file system: IndexedDB
// behind emscripten's IDBFS. Mounted and read back before the game opens its
// store; written back after each change the store makes (SQLite's file and
// journal changing on disk), one write-back at a time, never two at once.
#include <cstdint>
#include <string>

namespace doz::web {

class ProfileStorage {
 public:
  // Mounts `dir` and starts reading what the browser kept.
  explicit ProfileStorage(std::string dir);
  const std::string& Dir() const { return _dir; }
  // The kept files are back (or there were none, or IndexedDB is missing: then in memory only).
  bool Loaded() const;
  // Once per frame: writes the folder back when a file in it changed since the last write-back.
  void Pump();
  // Write-backs finished so far (the tests wait on it).
  int Saved() const;
  // A change not yet in IndexedDB: files changed since the last write-back
  // began, or a write-back running or queued.
  bool Pending() const;

 private:
  uint64_t Fingerprint() const;
  std::string _dir;
  uint64_t _written = 0;
  bool _first = true;
};

}  // namespace doz::web
