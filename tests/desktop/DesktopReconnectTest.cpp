// The desktop game's network cut during a match and given back: the game
// runs against dozivaduv-roomd through a UDP relay the test controls, with
// two bots on the same server beside it. Once the match plays, the relay cuts
// the player's network (his flow and every new one of his), then gives it back
// within the seat's grace: the display says "Reconnecting…" with the attempt,
// then the match goes on as before. The widget dumps and screenshots of every
// second are kept under the build folder (test-artifacts/desktop).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/TempDirectory.h"
#include "tests/desktop/XvfbDisplay.h"
#include "tests/rooms/RoomdProcess.h"
#include "tests/support/UdpRelay.h"

namespace doz::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& f) {
  std::ifstream in(f);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DesktopReconnect, TheCutMatchShowsReconnectingAndGoesOnWhenTheNetworkIsBack) {
  std::string why;
  auto display = XvfbDisplay::Start(why);
  if (!display) GTEST_SKIP() << "no virtual display: " << why;
  rooms::test::RoomdProcess roomd({"--rejoin-seconds", "60"});
  ASSERT_NE(roomd.port, 0) << roomd.Log();
  test::UdpRelay relay(roomd.port);
  ASSERT_TRUE(relay.Ok());
  fs::path out = fs::path(DOZ_ARTIFACTS_DIR);
  fs::create_directories(out);
  // A former run's dumps would read as this run's.
  for (const auto& entry : fs::directory_iterator(out))
    if (entry.path().filename().string().rfind("reconnect-", 0) == 0) fs::remove(entry.path());
  TempDirectory data("dozivaduv-reconnect-test");

  // A dump each second of match time, a screenshot every two.
  constexpr int kFrames = 2400, kEvery = 30;
  std::ostringstream script;
  for (int f = kEvery; f < kFrames; f += kEvery) {
    script << f << " dump " << (out / ("reconnect-" + std::to_string(f) + "-ui.txt")).string() << "\n";
    if (f % (2 * kEvery) == 0)
      script << f << " screenshot " << (out / ("reconnect-" + std::to_string(f) + ".png")).string() << "\n";
  }
  fs::path scriptFile = data.path() / "input.txt";
  std::ofstream(scriptFile) << script.str();

  // The cut follows the game, not the clock (a quiet machine runs its frames
  // far faster than a loaded one): once a dump shows the match, the player's
  // traffic stops; once one shows "Reconnecting…", it flows again a second later.
  std::atomic<bool> done{false};
  std::thread cutter([&] {
    auto newestDumpHas = [&](const std::string& what) {
      for (int f = kFrames - kEvery; f >= kEvery; f -= kEvery) {
        fs::path dump = out / ("reconnect-" + std::to_string(f) + "-ui.txt");
        if (fs::exists(dump)) return ReadFile(dump).find(what) != std::string::npos;
      }
      return false;
    };
    auto waitFor = [&](const std::string& what) {
      while (!done && !newestDumpHas(what)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    waitFor("  GamePanel rect=");
    if (done) return;
    relay.Isolate(0);  // the player connected first
    waitFor("ReconnectingPanel rect=");
    for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    relay.Restore();
  });
  std::vector<std::string> argv = {DOZIVADUV_BIN,
                                   "--data-dir",
                                   (data.path() / "data").string(),
                                   "--windowed",
                                   "1280x720",
                                   "--quality",
                                   "low",
                                   "--server",
                                   "127.0.0.1:" + std::to_string(relay.Port()),
                                   "--bots",
                                   "2",
                                   "--seed",
                                   "3",
                                   "--frames",
                                   std::to_string(kFrames),
                                   "--input-script",
                                   scriptFile.string()};
  auto r = RunProgram(argv,
                      {{"DISPLAY", display->Name()},
                       {"LIBGL_ALWAYS_SOFTWARE", "1"},
                       {"SDL_AUDIODRIVER", "dummy"},
                       {"SDL_VIDEODRIVER", "x11"}},
                      std::chrono::seconds(400));
  done = true;
  cutter.join();
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_GT(relay.Dropped(), 0u) << "the cut dropped nothing";

  // In order: the match, "Reconnecting…" over it, then the match again without it.
  int inMatch = -1, reconnecting = -1, back = -1;
  for (int f = kEvery; f < kFrames; f += kEvery) {
    std::string ui = ReadFile(out / ("reconnect-" + std::to_string(f) + "-ui.txt"));
    bool match = ui.find("  GamePanel rect=") != std::string::npos;
    bool shown = ui.find("ReconnectingPanel rect=") != std::string::npos;
    if (match && !shown && inMatch < 0) inMatch = f;
    if (shown && reconnecting < 0 && inMatch >= 0) {
      reconnecting = f;
      EXPECT_NE(ui.find("Text(\"Reconnecting… (attempt "), std::string::npos) << ui;
    }
    if (reconnecting >= 0 && match && !shown && back < 0) {
      back = f;
      // The same match, not a new one: no loading, the map as it was.
      EXPECT_EQ(ui.find("LoadingPanel rect="), std::string::npos) << ui;
      EXPECT_NE(ui.find("img_Player rect="), std::string::npos) << ui;
    }
  }
  EXPECT_GE(inMatch, 0) << r.output;
  EXPECT_GT(reconnecting, inMatch) << r.output;
  EXPECT_GT(back, reconnecting) << r.output;
  EXPECT_NE(r.output.find("Back in the match after"), std::string::npos) << r.output;
  std::cout << "match from frame " << inMatch << ", reconnecting at " << reconnecting << ", back at " << back << "\n";
}

}  // namespace
}  // namespace doz::testing
