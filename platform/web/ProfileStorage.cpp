/*
 * Keeps a folder in step with IndexedDB by comparing fingerprints of its files. The constructor
 * mounts the folder and starts an asynchronous read; until that ends, Pump does nothing. The first
 * Pump after it takes the fingerprint as the baseline, and later ones start a write-back when it
 * differs. The load and write flags live in Module.dozProfile, so all instances on a page share
 * them.
 */
#include "platform/web/ProfileStorage.h"

#include <emscripten/emscripten.h>

#include <filesystem>
#include <functional>
#include <system_error>

namespace {

// The page's state lives on Module: IndexedDB's callbacks arrive between
// frames, on the page's one thread.
EM_JS(void, doz_profile_mount, (const char* dirText), {
  var dir = UTF8ToString(dirText);
  Module.dozProfile = {loaded : false, busy : false, again : false, saved : 0};
  try {
    // FS.mkdir throws when the folder exists already, which is fine here.
    FS.mkdir(dir);
  } catch (e) {
  }
  try {
    FS.mount(IDBFS, {}, dir);
  } catch (e) {
    console.warn("Profile: no IndexedDB, the profile lives until the page closes: " + e);
    // Counts as loaded, or Pump and whoever waits on Loaded() would be stuck for good.
    Module.dozProfile.loaded = true;
    return;
  }
  FS.syncfs(
      true, function(err) {
        if (err) console.warn("Profile: could not read the kept profile: " + err);
        Module.dozProfile.loaded = true;
      });
});

EM_JS(int, doz_profile_loaded, (), { return Module.dozProfile && Module.dozProfile.loaded ? 1 : 0; });

EM_JS(int, doz_profile_saved, (), { return Module.dozProfile ? Module.dozProfile.saved : 0; });

EM_JS(int, doz_profile_busy, (),
      { return Module.dozProfile && (Module.dozProfile.busy || Module.dozProfile.again) ? 1 : 0; });

// One write-back at a time; a change during one makes one more after it.
EM_JS(void, doz_profile_write, (), {
  var p = Module.dozProfile;
  var write = function() {
    p.busy = true;
    FS.syncfs(
        false, function(err) {
          p.busy = false;
          if (err)
            console.warn("Profile: could not keep the profile: " + err);
          else
            p.saved++;
          // However many changes came during the write, they share one flag and so cost a single
          // further write, which takes the folder as it is then.
          if (p.again) {
            p.again = false;
            write();
          }
        });
  };
  if (p.busy)
    p.again = true;
  else
    write();
});

}  // namespace

namespace doz::web {

ProfileStorage::ProfileStorage(std::string dir) : _dir(std::move(dir)) { doz_profile_mount(_dir.c_str()); }

bool ProfileStorage::Loaded() const { return doz_profile_loaded() != 0; }

int ProfileStorage::Saved() const { return doz_profile_saved(); }

bool ProfileStorage::Pending() const { return !Loaded() || doz_profile_busy() != 0 || Fingerprint() != _written; }

uint64_t ProfileStorage::Fingerprint() const {
  uint64_t h = 1469598103934665603ull;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(_dir, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    auto size = entry.file_size(ec);
    auto time = entry.last_write_time(ec).time_since_epoch().count();
    // The path is mixed in so that a rename shows even when size and time stay the same.
    for (uint64_t v : {static_cast<uint64_t>(size), static_cast<uint64_t>(time),
                       static_cast<uint64_t>(std::hash<std::string>{}(entry.path().string()))})
      h = (h ^ v) * 1099511628211ull;
  }
  return h;
}

void ProfileStorage::Pump() {
  if (!Loaded()) return;
  uint64_t now = Fingerprint();
  if (_first) {
    // What was read back is what IndexedDB holds already.
    _first = false;
    _written = now;
    return;
  }
  if (now == _written) return;
  // Recorded before the write starts, so a file changed while it runs differs at the next Pump and
  // queues another.
  _written = now;
  doz_profile_write();
}

}  // namespace doz::web
