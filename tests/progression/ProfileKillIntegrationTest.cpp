/*
 * Kills a saving child process sixty times, each after a random delay, and checks that the profile
 * left on disk is one the save loop passes through. Each run gets an empty data directory:
 * StartSaver forks the child and returns once it reports ready, the test sleeps and sends SIGKILL,
 * and ReadBack opens the directory with a new App. The chance counter grows by one per round, so
 * it tells how many rewards were saved, and Expected rebuilds the whole profile from that number
 * for comparison.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "engine/TempDirectory.h"
#include "progression/ShopDataManager.h"
#include "tests/progression/ProfileSaveLoop.h"

namespace doz::test {
namespace {

using namespace save_loop;

// Starts profile_save_child on a data directory and waits until it is saving.
pid_t StartSaver(const std::filesystem::path& data, const std::filesystem::path& assets) {
  int out[2];
  if (pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(DOZ_PROFILE_SAVE_CHILD_PATH, DOZ_PROFILE_SAVE_CHILD_PATH, data.c_str(), assets.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its write end. If the child then dies before reporting, the pipe reaches
  // end of file, so poll wakes and read returns 0 instead of waiting out the 10 seconds.
  close(out[1]);
  pollfd ready{out[0], POLLIN, 0};
  char line[8] = {};
  // Six bytes are the child's "ready\n"; a timeout, a shorter read or a failed fork counts as not
  // started.
  bool ok = pid > 0 && poll(&ready, 1, 10000) == 1 && read(out[0], line, 6) == 6;
  close(out[0]);
  if (!ok && pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

// What a fresh client reads from the data directory a killed saver left.
Profile ReadBack(const std::filesystem::path& data, const std::filesystem::path& assets, bool& storeDamaged,
                 bool& prefixBought) {
  App app(AppConfig{.name = "check", .dataDir = data, .assetsDir = assets, .seed = 1});
  App::CurrentScope scope(app);
  Profile p;
  p.money = PlayerData::Money();
  p.level = PlayerData::Level();
  p.experience = PlayerData::Experience();
  p.chance = PlayerData::DovedozozChance();
  for (auto& s : ShopDataManager::States().ItemStates) p.purchases += s.IsBought ? 1 : 0;
  prefixBought = true;
  // The loop buys items in number order, so 3 purchases must be exactly loopItem000 to
  // loopItem002.
  for (int n = 0; n < p.purchases; ++n) prefixBought = prefixBought && ShopDataManager::IsItemBought(ItemId(n));
  storeDamaged = app.Log().Contains("not a readable store");
  return p;
}

TEST(ProfileUnderKill, AKillDuringSavesLeavesTheOldProfileOrTheNewNeverAMix) {
  TempDirectory assets("doz-kill-assets");
  std::ofstream(assets.path() / "ShopData.json") << CatalogueJson();
  std::ofstream(assets.path() / "DefaultShopStates.txt") << DefaultStatesJson();

  constexpr int kKills = 60;
  std::mt19937 seeded(20260314);
  std::uniform_int_distribution<int> delayUs(1000, 150000);
  int mixed = 0, midLoop = 0, maxRounds = 0;
  for (int run = 0; run < kKills; ++run) {
    TempDirectory data("doz-kill-data");
    int delay = delayUs(seeded);
    pid_t pid = StartSaver(data.path(), assets.path());
    ASSERT_GT(pid, 0) << "profile_save_child did not start";
    usleep(static_cast<useconds_t>(delay));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // The child gives up by itself after 30 seconds with an exit code, which would not count as
    // signaled.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended before it was killed";

    bool damaged = false, prefix = false;
    Profile got = ReadBack(data.path(), assets.path(), damaged, prefix);
    // With 4 rounds the last one, index 3, also buys item 1, so 2 purchases fit, or 1 if the kill
    // came before that purchase. With 3 rounds the last one buys nothing, so just 1 fits.
    int rounds = got.chance;
    // A kill between a round's reward and its purchase leaves that purchase undone.
    bool valid = got == Expected(rounds, PurchasesAfter(rounds)) ||
                 (rounds % 2 == 0 && rounds > 0 && got == Expected(rounds, PurchasesAfter(rounds) - 1));
    valid = valid && prefix && !damaged;
    if (!valid) {
      ++mixed;
      ADD_FAILURE() << "run " << run << " killed after " << delay << " us left " << Describe(got)
                    << (damaged ? " in a damaged store" : "") << (prefix ? "" : " with other items bought")
                    << "; after " << rounds << " rounds expected "
                    << Describe(Expected(rounds, PurchasesAfter(rounds)));
    }
    midLoop += rounds > 0;
    maxRounds = std::max(maxRounds, rounds);
  }
  std::printf("profile kill test: %d mixed of %d kills; %d kills after at least one round, up to %d rounds\n", mixed,
              kKills, midLoop, maxRounds);
  EXPECT_EQ(mixed, 0);
  // Most kills must land inside the loop, or the test shows nothing.
  EXPECT_GE(midLoop, kKills / 2);
}

}  // namespace
}  // namespace doz::test
