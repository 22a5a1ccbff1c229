/*
 * Exercises the key-value store against real SQLite files in temporary directories: saving and
 * reopening, a killed process, damaged or foreign files, values of the wrong type, failed saves
 * and batches. Most tests write through one store, let it close or change its file from outside,
 * then open a second store on the same path, since only that shows what reached the disk. Loggers
 * capture the messages, which are checked as part of the behaviour.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/KeyValueStore.h"
#include "engine/Logger.h"
#include "engine/TempDirectory.h"

namespace doz {
namespace {

// Runs SQL straight on a store file, as another program (or an older layout) would leave it.
void RawSql(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  // ASSERT leaves only this helper, so the calling test goes on after a failure here.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
  // The message is freed after it has been printed; freeing null does nothing.
  sqlite3_free(err);
  sqlite3_close(db);
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A profile-sized store: 301 keys of all three types.
constexpr int kKeys = 301;
std::string KeyName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "profile key %03d", i);
  return name;
}
void WriteKeys(KeyValueStore& s) {
  for (int i = 0; i < kKeys; ++i) {
    // The order of the checks decides the type: 15 divides by both 3 and 5 and is a string, 5
    // becomes the float 1.25, 7 the int 49. KeysIntact has to choose in the same order. Quarters
    // are exact in a float.
    if (i % 3 == 0)
      s.SetString(KeyName(i), "text value number " + std::to_string(i));
    else if (i % 5 == 0)
      s.SetFloat(KeyName(i), static_cast<float>(i) / 4);
    else
      s.SetInt(KeyName(i), i * 7);
  }
}
// Keys read back with exactly the value written; a wrong value fails the test.
int KeysIntact(const KeyValueStore& s) {
  int kept = 0;
  for (int i = 0; i < kKeys; ++i) {
    // A missing key is skipped without failing, so the caller must compare the count with what it
    // expects.
    if (!s.HasKey(KeyName(i))) continue;
    if (i % 3 == 0)
      EXPECT_EQ(s.GetString(KeyName(i)), "text value number " + std::to_string(i));
    else if (i % 5 == 0)
      EXPECT_FLOAT_EQ(s.GetFloat(KeyName(i)), static_cast<float>(i) / 4);
    else
      EXPECT_EQ(s.GetInt(KeyName(i)), i * 7);
    ++kept;
  }
  return kept;
}

TEST(KeyValueStore, ValuesSurviveReopeningOnlyAfterSave) {
  TempDirectory dir("doz-store");
  Logger log("t", false);
  auto file = dir.path() / "store.sqlite";
  {
    KeyValueStore s(file, log);
    EXPECT_EQ(s.GetInt("Money", 7), 7);
    s.SetInt("Money", 120);
    s.SetFloat("LookSense", 0.5f);
    // Quotes, a semicolon and accented letters have to come back unchanged, which shows that a
    // value is stored as data and not run as SQL.
    s.SetString("PlayerName", "Tomáš \"x\"; DROP TABLE kv;--");
    EXPECT_EQ(s.GetString("Money", "d"), "d");  // wrong type reads as the default
    ASSERT_TRUE(s.Save());
    s.SetInt("Unsaved", 1);
    s.DeleteKey("LookSense");
    // Destroyed without Save: these two changes are not durable.
  }
  KeyValueStore s(file, log);
  EXPECT_EQ(s.GetInt("Money"), 120);
  EXPECT_FLOAT_EQ(s.GetFloat("LookSense"), 0.5f);
  EXPECT_EQ(s.GetString("PlayerName"), "Tomáš \"x\"; DROP TABLE kv;--");
  EXPECT_FALSE(s.HasKey("Unsaved"));
  s.DeleteAll();
  s.SetInt("After", 2);
  ASSERT_TRUE(s.Save());
  // Opened while s is still alive, so the values come from what Save put on disk and not from
  // closing the first store.
  KeyValueStore t(file, log);
  EXPECT_FALSE(t.HasKey("Money"));
  EXPECT_EQ(t.GetInt("After"), 2);
}

TEST(KeyValueStore, AKilledProcessLosesNothingThatWasSaved) {
  TempDirectory dir("doz-store");
  auto file = dir.path() / "store.sqlite";
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  // A separate process is needed so that it can die without running the store's destructor.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipefd[0]);
    Logger log("child", false);
    KeyValueStore s(file, log);
    for (int i = 0; i < 50; ++i) s.SetInt("k" + std::to_string(i), i);
    // _exit ends the child without returning into the test runner it inherited from the fork.
    if (!s.Save()) _exit(1);
    s.SetInt("late", 1);  // never saved
    // The byte is sent only after the save has succeeded and the unsaved key is set, so the parent
    // kills at a known point.
    char ok = 'y';
    (void)!write(pipefd[1], &ok, 1);
    pause();
    _exit(0);
  }
  // With the parent's write end closed, read returns 0 if the child exits early; otherwise it
  // would block for good.
  close(pipefd[1]);
  char c = 0;
  ASSERT_EQ(read(pipefd[0], &c, 1), 1);
  // SIGKILL cannot be caught, so nothing in the child gets to flush or close.
  kill(pid, SIGKILL);
  int status = 0;
  // Waiting until the child is gone also means that its file locks are released before the store
  // is reopened.
  waitpid(pid, &status, 0);
  close(pipefd[0]);
  Logger log("t", false);
  KeyValueStore s(file, log);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(s.GetInt("k" + std::to_string(i), -1), i);
  EXPECT_FALSE(s.HasKey("late"));
}

TEST(KeyValueStore, AnUnreadableFileIsKeptAsideAndANewStoreStarts) {
  TempDirectory dir("doz-store");
  auto file = dir.path() / "store.sqlite";
  {
    std::ofstream out(file, std::ios::binary);
    // The bytes lack the SQLite header, so the file is not a database at all.
    out << std::string(5000, 'x');
  }
  Logger log("t", false);
  KeyValueStore s(file, log);
  EXPECT_TRUE(log.Contains("not a readable store"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "store.sqlite.corrupt-1"));
  s.SetInt("a", 1);
  EXPECT_TRUE(s.Save());
}

}  // namespace
}  // namespace doz

namespace doz {
namespace {

// Pages (counted from 0) of a closed store file whose b-tree kind byte is `kind`:
// 0x0D table leaf, 0x0A index leaf.
std::vector<size_t> PagesOfKind(const std::vector<unsigned char>& bytes, unsigned char kind, size_t pageSize) {
  std::vector<size_t> pages;
  // Page 0 is left out because the file header comes first there, so its kind byte is not at the
  // start of the page. A partial page at the end is left out too.
  for (size_t p = 1; (p + 1) * pageSize <= bytes.size(); ++p)
    if (bytes[p * pageSize] == kind) pages.push_back(p);
  return pages;
}

// Cells on a b-tree page: the big-endian count at offset 3 of its header.
int CellsOn(const std::vector<unsigned char>& bytes, size_t page, size_t pageSize) {
  // Bytes 0x01 and 0x2C, for example, give 1 * 256 + 44 = 300 cells.
  return bytes[page * pageSize + 3] * 256 + bytes[page * pageSize + 4];
}

TEST(KeyValueStore, OneDamagedPageIsKeptAsideAndEveryReadableKeyIsSalvaged) {
  const size_t pageSize = 4096;
  // Which pages to damage, found in a store like the ones below.
  std::vector<size_t> tableLeaves, indexLeaves;
  {
    TempDirectory dir("doz-store");
    Logger log("t", false);
    {
      KeyValueStore s(dir.path() / "store.sqlite", log);
      WriteKeys(s);
      ASSERT_TRUE(s.Save());
    }
    auto bytes = ReadBytes(dir.path() / "store.sqlite");
    // The file header holds the page size as two big-endian bytes: 0x10 0x00 is 4096. The page
    // offsets below depend on it.
    ASSERT_EQ(bytes[16] * 256 + bytes[17], static_cast<int>(pageSize));
    tableLeaves = PagesOfKind(bytes, 0x0D, pageSize);
    indexLeaves = PagesOfKind(bytes, 0x0A, pageSize);
    // With several leaves, losing one still leaves rows to salvage.
    ASSERT_GE(tableLeaves.size(), 3u);
    ASSERT_GE(indexLeaves.size(), 1u);
  }
  // Each table leaf is damaged in turn, then one index leaf from the middle. The page numbers
  // carry over to the later stores because WriteKeys puts the same keys in the same order into
  // each new file.
  std::vector<std::pair<std::string, size_t>> victims;
  for (size_t p : tableLeaves) victims.emplace_back("table leaf", p);
  victims.emplace_back("index leaf", indexLeaves[indexLeaves.size() / 2]);

  for (const auto& [kind, victim] : victims) {
    SCOPED_TRACE(kind + " page " + std::to_string(victim + 1));
    TempDirectory dir("doz-store");
    auto file = dir.path() / "store.sqlite";
    {
      Logger log("t", false);
      KeyValueStore s(file, log);
      WriteKeys(s);
      ASSERT_TRUE(s.Save());
    }
    // Read before the damage, since the cell count is overwritten with the rest of the page.
    auto bytes = ReadBytes(file);
    // A table page takes its own rows with it and no others; the rows are
    // all intact when only the key index is hit.
    int lost = kind == "table leaf" ? CellsOn(bytes, victim, pageSize) : 0;
    {
      // Opening for both reading and writing keeps the contents; writing alone would truncate the
      // file.
      std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(static_cast<std::streamoff>(victim * pageSize));
      // 0xA5 is not a valid b-tree kind, so the page cannot pass for an intact one.
      out << std::string(pageSize, '\xa5');
    }

    Logger log("t", false);
    int kept = 0;
    {
      KeyValueStore s(file, log);
      EXPECT_EQ(log.Count("is not a readable store"), 1u);
      EXPECT_TRUE(log.Contains("kept aside as " + (dir.path() / "store.sqlite.corrupt-1").string()));
      EXPECT_TRUE(log.Contains(std::to_string(kKeys - lost) + " keys salvaged into a new store"));
      EXPECT_TRUE(std::filesystem::exists(dir.path() / "store.sqlite.corrupt-1"));
      // This checks the values as well as the number, so a salvaged key with a wrong value fails
      // too.
      kept = KeysIntact(s);
      EXPECT_EQ(kept, kKeys - lost);
      std::printf("damaged %s, page %zu of %zu: %d of %d keys kept\n", kind.c_str(), victim + 1,
                  bytes.size() / pageSize, kept, kKeys);
      s.SetInt("after the damage", 42);
      ASSERT_TRUE(s.Save());
    }
    // The new store is whole: it opens without a word and holds the salvage and the new key.
    Logger again("t", false);
    KeyValueStore s(file, again);
    EXPECT_EQ(again.Captured().size(), 0u);
    EXPECT_EQ(s.GetInt("after the damage"), 42);
    EXPECT_EQ(KeysIntact(s), kept);
  }
}

// One foreign table and what must be left of it. An empty optional means that the key must be
// absent, not that it holds a default.
struct LayoutCase {
  const char* what;
  const char* sql;
  // Values salvaged from the foreign table.
  std::optional<int> a;
  std::optional<std::string> b;
};

// HasKey is asked first, so an absent key stays distinct from one that holds -1.
std::optional<int> IntOf(const KeyValueStore& s, const std::string& key) {
  return s.HasKey(key) ? std::optional(s.GetInt(key, -1)) : std::nullopt;
}
std::optional<std::string> StringOf(const KeyValueStore& s, const std::string& key) {
  return s.HasKey(key) ? std::optional(s.GetString(key, "?")) : std::nullopt;
}

TEST(KeyValueStore, ATableOfAnotherLayoutIsKeptAsideAndWhatCanBeReadIsSalvaged) {
  // Without a type column the type comes from the stored value: 5 is salvaged as an int and 'x' as
  // a string. Without a value column there is nothing to salvage, and a file with no kv table is
  // still moved aside. An extra column does no harm to the values but still counts as another
  // layout.
  const LayoutCase cases[] = {
      {"no type column", "CREATE TABLE kv (key TEXT PRIMARY KEY, value); INSERT INTO kv VALUES('a', 5), ('b', 'x');", 5,
       "x"},
      {"no value column",
       "CREATE TABLE kv (key TEXT PRIMARY KEY, type INTEGER NOT NULL); INSERT INTO kv VALUES('a', 0);", std::nullopt,
       std::nullopt},
      {"an extra column",
       "CREATE TABLE kv (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value, extra);"
       "INSERT INTO kv VALUES('a', 0, 5, 1), ('b', 2, 'x', 1);",
       5, "x"},
      {"a table without row ids and no type column",
       "CREATE TABLE kv (key TEXT PRIMARY KEY, value) WITHOUT ROWID; INSERT INTO kv VALUES('a', 5), ('b', 'x');", 5,
       "x"},
      {"someone else's tables", "CREATE TABLE scores (name TEXT, points INTEGER);", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir("doz-store");
    auto file = dir.path() / "store.sqlite";
    // Opening a path that does not exist creates the file, so this SQL is all it holds.
    RawSql(file, c.sql);
    Logger log("t", false);
    {
      KeyValueStore s(file, log);
      EXPECT_EQ(log.Count("is not a readable store"), 1u);
      EXPECT_TRUE(std::filesystem::exists(dir.path() / "store.sqlite.corrupt-1"));
      EXPECT_EQ(IntOf(s, "a"), c.a);
      EXPECT_EQ(StringOf(s, "b"), c.b);
      s.SetInt("new", 3);
      auto saved = s.Save();
      EXPECT_TRUE(saved) << saved.Error();
    }
    Logger again("t", false);
    KeyValueStore s(file, again);
    // The replacement has the expected layout, so a second opening logs nothing.
    EXPECT_EQ(again.Captured().size(), 0u);
    EXPECT_EQ(s.GetInt("new"), 3);
    EXPECT_EQ(IntOf(s, "a"), c.a);
  }
}

TEST(KeyValueStore, ValuesThatDoNotFitTheirTypeAreRefusedAndReadAsTheDefault) {
  TempDirectory dir("doz-store");
  auto file = dir.path() / "store.sqlite";
  {
    Logger log("t", false);
    KeyValueStore s(file, log);
    // This first save also creates the table that the raw inserts below need. INT32_MAX is the
    // largest value the int type takes.
    s.SetInt("fits", INT32_MAX);
    ASSERT_TRUE(s.Save());
  }
  // The middle column is the type: 0 int, 1 float, 2 string, and 7 is unknown. 4294967296 is 2^32,
  // which would wrap to 0 in 32 bits; -2147483649 is one below the smallest int; 1e300 is beyond
  // the range of a float.
  RawSql(file,
         "INSERT INTO kv VALUES('wide', 0, 4294967296), ('wide negative', 0, -2147483649),"
         "('text int', 0, '12'), ('real int', 0, 1.5), ('null int', 0, NULL),"
         "('text float', 1, 'abc'), ('huge float', 1, 1e300), ('int string', 2, 5), ('odd type', 7, 1);");
  Logger log("t", false);
  KeyValueStore s(file, log);
  // The file itself is sound: nothing is moved aside.
  EXPECT_FALSE(log.Contains("not a readable store"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "store.sqlite.corrupt-1"));
  EXPECT_EQ(s.GetInt("fits"), INT32_MAX);
  for (const char* key : {"wide", "wide negative", "text int", "real int", "null int"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(s.GetInt(key, -5), -5);
    EXPECT_FALSE(s.HasKey(key));
    // One message for each refused key; the reads just above add no more.
    EXPECT_EQ(log.Count(std::string("key \"") + key + "\""), 1u);
  }
  EXPECT_TRUE(
      log.Contains("key \"wide\" in " + file.string() + " holds the 64-bit value 4294967296 under the int type"));
  EXPECT_TRUE(log.Contains("key \"text int\" in " + file.string() + " holds text under the int type"));
  EXPECT_FLOAT_EQ(s.GetFloat("text float", 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(s.GetFloat("huge float", 0.5f), 0.5f);
  EXPECT_EQ(s.GetString("int string", "d"), "d");
  EXPECT_TRUE(log.Contains("has an unknown type 7"));
  // A new value replaces a refused one for good.
  s.SetInt("wide", 3);
  ASSERT_TRUE(s.Save());
  Logger again("t", false);
  KeyValueStore t(file, again);
  EXPECT_EQ(t.GetInt("wide"), 3);
  // The saved row has replaced the bad one, so this key is no longer reported.
  EXPECT_FALSE(again.Contains("key \"wide\""));
}

TEST(KeyValueStore, ASaveThatCannotBeMadeFailsAndSaysWhy) {
  TempDirectory dir("doz-store");
  // A directory where the file should be: not damage, so nothing is moved.
  auto file = dir.path() / "store.sqlite";
  std::filesystem::create_directories(file);
  Logger log("t", false);
  KeyValueStore s(file, log);
  EXPECT_TRUE(log.Contains("cannot open"));
  EXPECT_TRUE(std::filesystem::is_directory(file));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "store.sqlite.corrupt-1"));
  s.SetInt("Money", 5);
  auto saved = s.Save();
  // The failure shows only in the result of Save; opening the store and setting a value both went
  // through.
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.Error().find("not open"), std::string::npos) << saved.Error();
  // A failed save keeps the write pending and the value readable from memory.
  EXPECT_TRUE(s.HasPendingWrites());
  EXPECT_EQ(s.GetInt("Money"), 5);
}

TEST(KeyValueStore, ABatchCommitsItsSavesOnceAtTheEndOfTheOutermostScope) {
  TempDirectory dir("doz-store");
  auto file = dir.path() / "store.sqlite";
  Logger log("t", false);
  {
    KeyValueStore s(file, log);
    {
      KeyValueStore::Batch outer(s);
      s.SetInt("Experience", 500);
      // Inside a batch, success does not yet mean that the value is on disk, only that the save is
      // accepted for the end of the scope.
      ASSERT_TRUE(s.Save());
      {
        KeyValueStore::Batch inner(s);
        s.SetInt("ExpLevel", 2);
        ASSERT_TRUE(s.Save());
      }
      // Leaving the inner scope commits nothing, although Save was called in it; the outer one is
      // still open.
      EXPECT_TRUE(s.InBatch());
      EXPECT_TRUE(s.HasPendingWrites());
      // Not yet on disk: another reader still sees the old file.
      Logger other("o", false);
      KeyValueStore reader(file, other);
      EXPECT_FALSE(reader.HasKey("Experience"));
    }
    EXPECT_FALSE(s.InBatch());
    // The end of the outer scope wrote both values, 500 and 2, in a single commit.
    EXPECT_FALSE(s.HasPendingWrites());
    // A batch without a save leaves its writes pending, as outside one.
    {
      KeyValueStore::Batch quiet(s);
      s.SetInt("Unsaved", 1);
    }
    EXPECT_TRUE(s.HasPendingWrites());
  }
  KeyValueStore s(file, log);
  EXPECT_EQ(s.GetInt("Experience"), 500);
  EXPECT_EQ(s.GetInt("ExpLevel"), 2);
  // The pending write was dropped when its store was destroyed, because no Save followed it.
  EXPECT_FALSE(s.HasKey("Unsaved"));
}

}  // namespace
}  // namespace doz
