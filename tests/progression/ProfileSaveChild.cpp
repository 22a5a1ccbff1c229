// Runs the profile's save loop on a data directory until it is killed.
// Usage: profile_save_child DATA_DIR ASSETS_DIR. Writes "ready" on stdout once
// the profile and the ownership record are loaded.
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include "engine/App.h"
#include "progression/ShopDataManager.h"
#include "tests/progression/ProfileSaveLoop.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: profile_save_child DATA_DIR ASSETS_DIR\n");
    return 2;
  }
  // Never outlive the test that started it, killed or not.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  doz::App app(doz::AppConfig{.name = "save-child", .dataDir = argv[1], .assetsDir = argv[2], .seed = 1});
  doz::App::CurrentScope scope(app);
  doz::PlayerData::Money();
  doz::ShopDataManager::States();
  if (write(STDOUT_FILENO, "ready\n", 6) != 6) return 1;
  for (int round = 0; std::chrono::steady_clock::now() < deadline; ++round) doz::test::save_loop::RunRound(round);
  return 1;
}
