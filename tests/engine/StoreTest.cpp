#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/KeyValueStore.h"
#include "engine/Logger.h"
#include "engine/TempDirectory.h"

namespace doz {
namespace {

TEST(KeyValueStore, ValuesSurviveReopeningOnlyAfterSave) {
  TempDirectory dir("doz-store");
  Logger log("t", false);
  auto file = dir.path() / "store.sqlite";
  {
    KeyValueStore s(file, log);
    EXPECT_EQ(s.GetInt("Money", 7), 7);
    s.SetInt("Money", 120);
    s.SetFloat("LookSense", 0.5f);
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
  KeyValueStore t(file, log);
  EXPECT_FALSE(t.HasKey("Money"));
  EXPECT_EQ(t.GetInt("After"), 2);
}

TEST(KeyValueStore, AKilledProcessLosesNothingThatWasSaved) {
  TempDirectory dir("doz-store");
  auto file = dir.path() / "store.sqlite";
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipefd[0]);
    Logger log("child", false);
    KeyValueStore s(file, log);
    for (int i = 0; i < 50; ++i) s.SetInt("k" + std::to_string(i), i);
    if (!s.Save()) _exit(1);
    s.SetInt("late", 1);  // never saved
    char ok = 'y';
    (void)!write(pipefd[1], &ok, 1);
    pause();
    _exit(0);
  }
  close(pipefd[1]);
  char c = 0;
  ASSERT_EQ(read(pipefd[0], &c, 1), 1);
  kill(pid, SIGKILL);
  int status = 0;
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
